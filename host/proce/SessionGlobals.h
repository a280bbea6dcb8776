#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Session globals of the process-form package, shared by the host and every plug-in of the
// process (they live in this one shared library). The load entry point writes the session
// part before any form exists.

extern QString gStParSrv;          // server
extern QString gStParUsu;          // user
extern QString gStParPas;          // password: never logged, shown or written anywhere
extern QString gStParEmp;          // company
extern QString gStParHpv;          // parameter text; after parsing, the AND filter fragment
extern QString gStAliasCnx;        // connection alias (a section of Conexiones.ini)
extern QString gStProtocolo;       // connection protocol
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;
extern QString gStVersionCliente;
extern QString gStFechaCliente;
extern QStringList gSlParams;      // plain parameters of the parameter text, in order

extern int32_t gInSessionID;       // the host's session identifier (the log number)
extern QString gStCodiUsua;        // the host's user code
extern QString gStNombProg;        // program code, set by the process form at creation
