#include "DNmPlimo.h"

rt::TDateTime gDtFechaProceso = 0;
QString gStRutaDestino;
QString gStCuentaPuente;
TDtmNmPlimo* DtmNmPlimo = nullptr;

TDtmNmPlimo::TDtmNmPlimo(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("DtmNmPlimo")); }

TDtmNmPlimo::~TDtmNmPlimo() = default;

void TDtmNmPlimo::bindForm(nmplimo::IFormaInterfaz* form) { mForm = form; }
