#pragma once

#include "interface/ProgressWindow.h"
#include "runtime/DateTime.h"
#include "screens/TerminalProgressLine.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui { class FrmInfoP50; }

namespace nmplimo {

/// The progress window of a long-running process: current item and its number out of the
/// total, process message, last error and error count, time of the last item and time
/// elapsed, and a bar that turns from green through yellow to red over the run (blue once
/// finished). It carries the operator's stop request back to the process through
/// `ContinuarProceso`. Modeless and top-level; pending input (the stop click included) is
/// handled at `Inicializar` and at an item start once 20 ms have passed since it was last
/// handled. The item and time labels (and the terminal line) follow at most every 50 ms;
/// the bar, its colour and the counts follow every item, and every text is exact at the
/// first item, when the bar is full, at the first hundred `UltimoError`, at `Finalizar` and
/// at destruction; later errors follow at the painting pace. `Finalizar` after a stop reads
/// "PROCESO DETENIDO POR EL USUARIO".
/// Both paces go by the window's clock (setClock).
///
/// Two-phase creation: construct, then call `FormCreate()` (installProgressWindow's
/// factory does both). In batch mode (ui::Application()->batch()) the window is never
/// shown; everything else works the same, and when standard error is a terminal the
/// progress is also written there as one updating line, ended at `Finalizar` or
/// destruction.
///
/// Errors: nothing here raises. A count of 0 (or less) for `Inicializar` gives an empty bar
/// and no colour walk.
class TFrmInfoP50 : public QWidget, public IProgressWindow {
    Q_OBJECT
    Q_PROPERTY(bool ContinuarProceso READ ContinuarProceso WRITE setContinuarProceso)
public:
    /// `owner` is the module that runs the process. It is recorded only: the window is a
    /// top-level widget, so whoever holds it (the factory's unique_ptr) frees it.
    explicit TFrmInfoP50(QObject* owner = nullptr);
    ~TFrmInfoP50() override;

    QObject* Owner() const { return mOwner; }

    void Inicializar(int32_t pCantidadDeRegistros, bool pResetAll) override;
    void NombreItemActual(const QString& Value) override;
    void NombreItemActual(const QString& Value, int32_t pInRegActu) override;
    void EmpleadoActual(rt::Extended pIdentificacion, const QString& pNombre) override;
    void EmpleadoActual(rt::Extended pIdentificacion, const QString& pNombre, int32_t pInRegActu) override;
    void MensajeDelProceso(const QString& Value) override;
    void UltimoError(const QString& Value) override;
    void ItemActualTerminado() override;
    void EmpleadoActualTerminado() override;
    void EmpleadoActualTerminado(int32_t pInRegActu) override;
    void Finalizar() override;
    void AsignarCantidadDeRegistros(int32_t pCantidadDeRegistros) override;
    /// Shows the run's summary on a line of its own under the details (which show, if the
    /// operator had hidden them); the window grows to hold it.
    void MostrarResumen(const QString& Value) override;

    bool ContinuarProceso() const override { return FContinuarProceso; }
    void setContinuarProceso(bool value) override { FContinuarProceso = value; }

    /// The clock behind the item and elapsed times (rt::Now unless replaced); lets a test
    /// or a replayed run give times of its own.
    using Clock = std::function<rt::TDateTime()>;
    void setClock(Clock clock);

    /// Whether a run is under way in this window (from Inicializar to Finalizar).
    bool enCurso() const;
    /// Asks "¿Desea detener el proceso en curso?" (No the default) while the run walks;
    /// Sí stops it as "Detener Proceso" does. Closing the window, Esc in it and closing the
    /// main window during a run come here: the window stays while the run walks.
    void preguntarDetener();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

public slots:
    /// Creation handler: the details show at first.
    void FormCreate();

private slots:
    void BDetenerProcesoClick();
    void BSalirClick();
    void SBVerDetallesClick();

private:
    void AsignarItemActual(int32_t n);
    void AsignarNumeroDeErroresProducidos(int32_t n);
    void MostrarUltimoTiempo();
    void MostrarTiempoTranscurrido();

    void iniciarItem(int32_t numero);
    void empleado(rt::Extended id, const QString& nombre);
    QString textoItem() const;
    void mostrarItem();
    void mostrarError();
    void refrescar(rt::TDateTime ahora);
    void terminarItem(int32_t posicion);
    void avanzarBarra(int32_t posicion);
    void aplicarColor();
    void ubicarBandas();
    void mostrarVentana();
    void reportarEnTerminal();

    std::unique_ptr<Ui::FrmInfoP50> ui;
    QPointer<QObject> mOwner;
    Clock mClock;
    TerminalProgressLine mLineaTerminal;
    bool mCentrada = false;
    bool mInicializando = false;
    int mTopeGrupo = 0;

    // The current item as given, written out only when it is shown.
    QString mTextoItem;
    rt::Extended mIdEmpleado = 0;
    bool mEsEmpleado = false;
    bool mItemPendiente = false;      // item labels behind the state
    bool mTiemposPendientes = false;  // time labels behind the state
    bool mErrorPendiente = false;     // error labels behind the state
    QString mTextoError;
    bool mPintarItem = false;         // this item's start was shown: show its end too
    rt::TDateTime mUltimaPintura = -1e9;
    rt::TDateTime mUltimosEventos = -1e9;

    bool FContinuarProceso = false;
    int32_t FItemActual = 0;
    int32_t FItemsAProcesar = 0;
    bool FHoraDeInicioTransAsignada = false;
    rt::TDateTime FHoraDeInicioTrans = 0;
    rt::TDateTime FHoraDeInicioItem = 0;
    rt::TDateTime mTiempoUltimoItem = 0;  // the last item walked, from its start to its end
    int32_t FNumeroDeErroresProducidos = 0;
    bool FVerDetalles = false;
    double FColorRojo = 0;
    double FColorVerde = 0;
    double FPasosDeColor = 0;
};

/// Installs the real window as nmplimo::progressWindowFactory(): each call creates a
/// TFrmInfoP50 for `owner` (creation handler run) and hands it over in the unique_ptr,
/// which alone decides its lifetime: it is not a Qt child of `owner` (a top-level window
/// cannot be), so the holder frees it, at the latest when the owner goes.
void installProgressWindow();

} // namespace nmplimo
