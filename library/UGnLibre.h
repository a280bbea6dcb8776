#pragma once

#include "runtime/DateTime.h"

#include <QObject>
#include <QString>
#include <cstdint>

/// The suite's general library module: the process state its operations share (company,
/// user, program, process date, log and thread numbers, report title), the data components
/// they run on, and the operations. Stateless operations live as free functions beside it
/// (Calendario.h, Numeros.h, Cronometro.h); the module keeps the state.
class TDtmGnLibre : public QObject {
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject* owner);
    ~TDtmGnLibre() override;

    // ---- state ----
    int16_t gSmCodigoEmpresa = 0;
    bool gBoIndErro = false;
    bool gBoBanderasAbierto = false;
    bool gBoArchivoAbierto = false;
    QString gStCodUsua;
    QString gStCodProg;
    QString gStRptDefinicion;
    QString gStTituloRpt;
    rt::TDateTime gDtFecProc = 0;
    int32_t gInRmtLogP = 0;
    int32_t gInRmtThrd = 0;

private:
    bool gBoCacheLogErrores = false;
};

/// The module of the loaded plug-in (created first at load, freed last at unload).
extern TDtmGnLibre* DtmGnLibre;
