#pragma once

#include "GuardaEjecucion.h"
#include "interface/FormaInterfaz.h"
#include "proce/FormaProcesos.h"

#include <QString>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui { class FrmNmPlimo; }
namespace controls { class TQuorvatDBgrid; class TQvFecha; class TRadioGroup; }

namespace nmplimo {

/// Design-time identity of the interface's remote data-module server: the server
/// identifier and name the form's connection DCOMCnction carries (the plug-in announces
/// the same values in the session).
inline constexpr char16_t kServerGUID[] = u"{6E3B9A14-52C7-4F0D-9B81-3A7C2D5E90F6}";
inline constexpr char16_t kServerName[] = u"QNmPlimo.QNmPlimoDmr";

} // namespace nmplimo

/// The interface process form: the process date, the bridge account, the destination
/// folder or JSON file and the process type above the movements grid; the query button
/// loads the movements of the date, the accept button runs the interface process, the
/// errors button prints the errors of the last run. Derives from the host's process form
/// and is what the plug-in's load entry point creates (FrmNmPlimo).
///
/// Two-phase creation: construct, then FormCreate() (which binds the form to the interface
/// module and runs the base creation last). The form implements the port the interface
/// module drives it through.
///
/// Errors: the handlers raise rt::Exception with the operator's messages
/// ("Por favor asigne una fecha de proceso", "Formato de fecha no válido",
/// "Por favor asigne la ruta en la que se va a guardar el archivo",
/// "Por favor asigne la cuenta contable puente", and on accept "La fecha de proceso cambió:
/// presione Consultar para cargar sus movimientos" when the date box no longer holds the
/// date whose movements are loaded); FormCreate passes on the base creation's errors.
class TFrmNmPlimo : public TFrmFormaProcesos, public nmplimo::IFormaInterfaz {
    Q_OBJECT
public:
    explicit TFrmNmPlimo(QWidget* parent = nullptr);
    ~TFrmNmPlimo() override;

    void FormCreate(QObject* Sender = nullptr) override;
    void cmbEmpresaChange(QObject* Sender) override;
    void QvFecProcClick(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void QVDBQbe1Click(QObject* Sender);
    void QVDBQbe1SetupParametros();
    void BitBtnAceptaClick(QObject* Sender) override;
    void BitBtnErroresClick(QObject* Sender);
    /// The process menu's "Generar Comprobantes": the accept button's date and folder
    /// checks, the bridge account from EdtCtaPte, then the ledger posting file over the
    /// ledger movements of the date.
    void MnuGenerarComprobantesClick(QObject* Sender);
    /// The process menu's "Balance de la Exportación": the balance per account of the last
    /// run, previewed (enabled only after a run that walked movements).
    void MnuBalanceClick(QObject* Sender);
    /// "Conciliar con la Contabilidad…": the last run's manifest (or one chosen) against
    /// the books' trial balance (a CSV chosen), previewed as a report.
    void MnuConciliarClick(QObject* Sender);

    // ---- nmplimo::IFormaInterfaz ----
    data::SDCOMConnection* DCOMCnction() override { return TFrmFormaProcesos::DCOMCnction(); }
    void setCaptionGrbDatos(const QString& caption) override;
    void setCaptionGrpbxJSON(const QString& caption) override;
    void setErroresEnabled(bool enabled) override;
    void setConsultaCargada(const QString& texto) override;

    // ---- components ----
    QGroupBox* GroupBox2() const;
    QLineEdit* EdtFecProc() const;
    controls::TQvFecha* QvFecProc() const;
    QGroupBox* GroupBox3() const;
    QLineEdit* EdtCtaPte() const;
    QGroupBox* GroupBox4() const;
    QLineEdit* EdtPathFiles() const;
    QToolButton* SpeedButton1() const;
    controls::TRadioGroup* RgpTipProc() const;
    QGroupBox* GrbDatos() const;
    controls::TQuorvatDBgrid* QuorvatDBgrid1() const;
    QGroupBox* GrpbxJSON() const;
    controls::TQuorvatDBgrid* QuorvatDBgrid2() const;
    QPushButton* BitBtnErrores() const;

    /// The controls that do nothing while a run is in progress: accept (button and menu),
    /// query, errors and the company box. A handler that runs a process uses it.
    nmplimo::GuardaEjecucion& guardaEjecucion() { return mGuarda; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    /// Below it the work area's controls would hide behind the bands or one another: a
    /// little narrower than the design (the destination box gives up width) and shorter
    /// (the work area scrolls).
    QSize tamanoMinimo() const override;

private:
    /// The process type's items, one per row of the table of types, in a box that grows
    /// past three.
    void llenarTipos();
    void ajustarComponentesBase();
    void configurarGrillas();
    void ordenarTabulacion();
    void ponerAtajos();
    /// The field a check's message names (nullptr: none).
    QWidget* campoDeLaComprobacion(const QString& mensaje) const;
    void habilitarBalance();
    /// Starts a press's work: the last run's result goes.
    void nuevaCorrida();
    /// Runs the checks of a press: one that stops it leaves StoppedByCheck in the result.
    void comprobando(const std::function<void()>& pasos);
    /// The run the controls ask for, on `fecha`.
    rt::RunRequest solicitud(rt::TDateTime fecha) const;

    std::unique_ptr<Ui::FrmNmPlimo> ui;
    nmplimo::GuardaEjecucion mGuarda;
    QAction* mMnuGenerarComprobantes = nullptr;
    QAction* mMnuBalance = nullptr;
    QAction* mMnuConciliar = nullptr;
    QLabel* mLblConsulta = nullptr;
    QPointer<QWidget> mVentanaVigilada;  // the window whose close a run answers
    bool mMostrada = false;
};

/// The process form of the loaded plug-in (created third at load, freed first at unload).
extern TFrmNmPlimo* FrmNmPlimo;
