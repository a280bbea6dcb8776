/*
 * Defines the one storage behind the extern declarations; texts and list start empty and the
 * session number at 0, until assigned.
 */
#include "SessionGlobals.h"

QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
QString gStAliasCnx;
QString gStProtocolo;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;
QStringList gSlParams;

int32_t gInSessionID = 0;
QString gStCodiUsua;
QString gStNombProg;
