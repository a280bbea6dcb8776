#include "UNmPlimo.h"

#include "ui_UNmPlimo.h"

#include "controls/DataSetModel.h"
#include "controls/Glyphs.h"
#include "controls/QNotas.h"
#include "controls/QVDBQbe.h"
#include "controls/QuorvatDBgrid.h"
#include "controls/QvFecha.h"
#include "controls/RadioGroup.h"
#include "data/SClientDataSet.h"
#include "data/Field.h"
#include "data/SDataSource.h"
#include "interface/DNmPlimo.h"
#include "interface/FinDeCorrida.h"
#include "interface/FormatoComprobantes.h"
#include "interface/ReporteBalance.h"
#include "interface/ReporteConciliacion.h"
#include "interface/TiposProceso.h"
#include "library/UGnLibre.h"
#include "proce/SessionGlobals.h"
#include "runtime/DateTime.h"
#include "screens/UINFOP50.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"
#include "runtime/RunState.h"
#include "runtime/Text.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHash>
#include <QLabel>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

TFrmNmPlimo* FrmNmPlimo = nullptr;

namespace {

const QString kUnknown = QStringLiteral("Unknown");
const QString kPathDelim = QStringLiteral("/");

const QString kSinFecha = QStringLiteral("Por favor asigne una fecha de proceso");
const QString kFechaInvalida = QStringLiteral("Formato de fecha no válido");
const QString kSinRuta = QStringLiteral("Por favor asigne la ruta en la que se va a guardar el archivo");
const QString kSinCuentaPuente = QStringLiteral("Por favor asigne la cuenta contable puente");
const QString kFechaCambiada =
    QStringLiteral("La fecha de proceso cambió: presione Consultar para cargar sus movimientos");
const QString kEmpresaCambiada =
    QStringLiteral("La empresa cambió: presione Consultar para cargar sus movimientos");
const QString kMovimientosCambiaron = QStringLiteral(
    "Los movimientos de la fecha cambiaron desde la consulta: presione Consultar para cargarlos de nuevo");

// The grid shows each amount with the digits the files write of it (grouped when it has
// no exponent), so what the operator checks is what the accounting system will read;
// identifications whole, never in exponent form. The fields keep their values as they are.
const QString& kMascaraImporte = controls::DataSetModel::kGeneralFormat;
const QString kMascaraIdentificacion = QStringLiteral("0");

QHash<QString, QString> formatosDeGrilla() {
    QHash<QString, QString> f;
    for (const char* c : {"VAL_TRAN", "VAL_BASE", "VAL_CAUC", "POR_DIST"}) f.insert(QString::fromLatin1(c), kMascaraImporte);
    for (const char* c : {"COD_EMPL", "COD_TERC", "TER_PART", "TER_CONT", "NRO_DORE"})
        f.insert(QString::fromLatin1(c), kMascaraIdentificacion);
    return f;
}

// A check of the form's input stops the run before it starts; the press's handler records
// that in the form's result as the check leaves it.
[[noreturn]] void rechazar(const QString& mensaje) { throw rt::ECheckError(mensaje); }

rt::TDateTime leerFecha(const QString& text) {
    // The runtime's reader also takes "/", "-" and "."; the box takes the regional
    // separator only, so "10.11.2020" is not read under a "/" format as the operator did
    // not write it.
    const QChar separador = rt::formatSettings().DateSeparator;
    for (QChar c : text)
        if ((c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.')) && c != separador)
            rechazar(kFechaInvalida);
    try {
        return rt::StrToDate(text);
    } catch (const std::exception&) {
        rechazar(kFechaInvalida);
    }
}

// The process date box, checked as the accept button checks it.
rt::TDateTime fechaDeProceso(const QString& text) {
    if (rt::Trim(text).isEmpty()) rechazar(kSinFecha);
    return leerFecha(text);
}

// The destination box, which a run that writes files needs.
QString rutaDestino(const QString& text) {
    if (rt::Trim(text).isEmpty()) rechazar(kSinRuta);
    return text;
}

// The error report's line naming a run, as the balance names it.
QString subtituloDeCorrida(const QString& fecha, const QString& tipo) {
    return QStringLiteral("Fecha de proceso: %1 - %2").arg(fecha, tipo);
}

// Moves the controls of a layout placeholder into their place in the base form, keeping
// their positions, and drops the placeholder.
void trasladar(QWidget* placeholder, QWidget* destino) {
    const auto hijos = placeholder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : hijos) {
        const QRect g = w->geometry();
        const bool oculto = w->isHidden();
        w->setParent(destino);
        w->setGeometry(g);
        w->setVisible(!oculto);
    }
    delete placeholder;
}

} // namespace

TFrmNmPlimo::TFrmNmPlimo(QWidget* parent) : TFrmFormaProcesos(parent), ui(std::make_unique<Ui::FrmNmPlimo>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmNmPlimo"));
    trasladar(ui->AreaNmPlimo, AreaTrabajo());
    trasladar(ui->BotonesNmPlimo, PnlOkCancel());
    llenarTipos();
    ajustarComponentesBase();
    configurarGrillas();
    ponerAtajos();
    ordenarTabulacion();

    NotasQuorvat()->setTituloForma(windowTitle());
    DCOMCnction()->ServerGUID = QString::fromUtf16(nmplimo::kServerGUID);
    DCOMCnction()->ServerName = QString::fromUtf16(nmplimo::kServerName);
    ui->QvFecProc->setAutoRaise(true);
    ui->QvFecProc->setIconSize(QSize(16, 16));
    ui->BitBtnErrores->setIcon(controls::errorsGlyph());
    // Design time: DtsFrm shows the module's movements; FormCreate re-binds it.
    DtsFrm()->DataSet(DtmNmPlimo ? DtmNmPlimo->CdsNmNcmov : nullptr);

    ui->QvFecProc->OnClick = [this](QObject* s) { QvFecProcClick(s); };
    // The calendar opens on the box's date when it holds one.
    connect(ui->QvFecProc, &QAbstractButton::pressed, this, [this] {
        QDate inicial;
        try {
            uint16_t a = 0, m = 0, d = 0;
            rt::DecodeDate(leerFecha(ui->EdtFecProc->text()), a, m, d);
            inicial = QDate(a, m, d);
        } catch (const std::exception&) {
            // Not a date yet: the calendar opens on today.
        }
        ui->QvFecProc->FechaInicial = inicial;
    });
    // Enter in the date box queries its movements, as the operator expects of a search box.
    connect(ui->EdtFecProc, &QLineEdit::returnPressed, this, [this] { QVDBQbe1()->click(); });
    QVDBQbe1()->OnClick = [this](QObject* s) { QVDBQbe1Click(s); };
    QVDBQbe1()->OnSetupParametros = [this] { QVDBQbe1SetupParametros(); };
    connect(ui->SpeedButton1, &QAbstractButton::clicked, this,
            [this] { ui::runHandler([this] { SpeedButton1Click(ui->SpeedButton1); }); });
    connect(ui->BitBtnErrores, &QAbstractButton::clicked, this,
            [this] { ui::runHandler([this] { BitBtnErroresClick(ui->BitBtnErrores); }); });

    // The ledger posting file has no button of its own: it sits in the process menu, after
    // the base's accept item.
    const QList<QAction*> menus = MnMnuPrincipal()->actions();
    if (QMenu* proceso = menus.isEmpty() ? nullptr : menus.first()->menu()) {
        const QList<QAction*> items = proceso->actions();
        auto* comprobantes = new QAction(QStringLiteral("Generar &Comprobantes"), proceso);
        comprobantes->setObjectName(QStringLiteral("MnuGenerarComprobantes"));
        proceso->insertAction(items.size() > 1 ? items.at(1) : nullptr, comprobantes);
        mMnuGenerarComprobantes = comprobantes;
        connect(comprobantes, &QAction::triggered, this,
                [this, comprobantes] { ui::runHandler([this, comprobantes] { MnuGenerarComprobantesClick(comprobantes); }); });
        // The balance of the last run, next to the runs that leave one; nothing to print
        // before a run.
        auto* balance = new QAction(QStringLiteral("&Balance de la Exportación"), proceso);
        balance->setObjectName(QStringLiteral("MnuBalanceExportacion"));
        balance->setEnabled(false);
        proceso->insertAction(items.size() > 1 ? items.at(1) : nullptr, balance);
        mMnuBalance = balance;
        connect(balance, &QAction::triggered, this, [this, balance] { ui::runHandler([this, balance] { MnuBalanceClick(balance); }); });
        // What the books took against what the export wrote: the last run's manifest, or
        // one the operator picks.
        auto* conciliar = new QAction(QStringLiteral("Co&nciliar con la Contabilidad…"), proceso);
        conciliar->setObjectName(QStringLiteral("MnuConciliar"));
        proceso->insertAction(items.size() > 1 ? items.at(1) : nullptr, conciliar);
        mMnuConciliar = conciliar;
        connect(conciliar, &QAction::triggered, this,
                [this, conciliar] { ui::runHandler([this, conciliar] { MnuConciliarClick(conciliar); }); });
    }

    mGuarda.incluir(BitBtnAcepta());
    mGuarda.incluir(QVDBQbe1());
    mGuarda.incluir(ui->BitBtnErrores);
    mGuarda.incluir(cmbEmpresa());
    // Closing the form under a walk would free what the walk stands on; the progress
    // window's stop is the way out of a run.
    mGuarda.incluir(BitBtnCancela());
    if (mMnuGenerarComprobantes) mGuarda.incluir(mMnuGenerarComprobantes);
    if (mMnuBalance) mGuarda.incluir(mMnuBalance);
    if (mMnuConciliar) mGuarda.incluir(mMnuConciliar);
    for (QAction* menu : MnMnuPrincipal()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QLatin1String("&Aceptar") || a->text() == QLatin1String("&Salir"))
                    mGuarda.incluir(a);
}

TFrmNmPlimo::~TFrmNmPlimo() {
    // The module must not keep a form that is gone (also when creation failed).
    if (DtmNmPlimo && DtmNmPlimo->form() == this) DtmNmPlimo->bindForm(nullptr);
    if (FrmNmPlimo == this) FrmNmPlimo = nullptr;
}

void TFrmNmPlimo::llenarTipos() {
    controls::TRadioGroup& grupo = *ui->RgpTipProc;
    QStringList etiquetas;
    for (const nmplimo::TipoProceso& t : nmplimo::tiposProceso()) etiquetas << t.etiqueta();
    grupo.setItems(etiquetas);
    for (int i = 0; i < int(etiquetas.size()); ++i) grupo.button(i)->setText(nmplimo::tiposProceso()[size_t(i)].texto);
    // The design holds three items; each one more takes an item's height, which the grids
    // below give up from their top.
    const qsizetype demas = etiquetas.size() - 3;
    if (demas <= 0) return;
    const int alto = (grupo.height() - grupo.fontMetrics().height()) / 3;
    const int crece = int(demas) * alto;
    grupo.resize(grupo.width(), grupo.height() + crece);
    for (QWidget* debajo : {static_cast<QWidget*>(ui->GrbDatos), static_cast<QWidget*>(ui->GrpbxJSON)})
        debajo->setGeometry(debajo->geometry().adjusted(0, crece, 0, 0));
}

void TFrmNmPlimo::ajustarComponentesBase() {
    PnlOkCancel()->setGeometry(241, 445, 336, PnlOkCancel()->height());
    BitBtnAyuda()->move(153, 54);
    BitBtnCancela()->move(58, 54);
    QVDBQbe1()->Tag = 1;
    Panel3()->setGeometry(Panel3()->x(), 493, 836, Panel3()->height());
    ProgressBar1()->resize(834, ProgressBar1()->height());
    PnlStatus()->setGeometry(PnlStatus()->x(), 518, 836, PnlStatus()->height());
    // The grid takes the room a larger window gives, in both directions; the buttons and
    // the progress bar under it keep their distance from the bottom.
    anclar(ui->GrbDatos, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    anclar(ui->GrpbxJSON, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    anclar(PnlOkCancel(), Qt::BottomEdge);
    anclar(Panel3(), Qt::BottomEdge);
    // Narrower than drawn, the destination box gives up the width, the type box and the
    // "…" button keep to the right, and the progress bar spans what there is.
    anclarAngosto(ui->GroupBox4, Qt::LeftEdge | Qt::RightEdge);
    anclarAngosto(ui->EdtPathFiles, Qt::LeftEdge | Qt::RightEdge);
    anclarAngosto(ui->SpeedButton1, Qt::RightEdge);
    anclarAngosto(ui->RgpTipProc, Qt::RightEdge);
    anclarAngosto(Panel3(), Qt::LeftEdge | Qt::RightEdge);
    anclarAngosto(ProgressBar1(), Qt::LeftEdge | Qt::RightEdge);
}

void TFrmNmPlimo::configurarGrillas() {
    const QStringList campos1 = {
        QStringLiteral("NRO_DOCU"), QStringLiteral("COD_CONT"), QStringLiteral("CAM_RELA"), QStringLiteral("SUB_CUE2"),
        QStringLiteral("NAT_TRAN"), QStringLiteral("VAL_TRAN"), QStringLiteral("SUB_CUE1"), QStringLiteral("DtfNomCuen"),
        QStringLiteral("COD_CONC"), QStringLiteral("COD_TERC"), QStringLiteral("CAM_ADI1"), QStringLiteral("CAM_ADI2"),
        QStringLiteral("CAM_ADI3"), QStringLiteral("CAM_ADI4"), QStringLiteral("CAM_ADI5"), QStringLiteral("CAM_ADI6"),
        QStringLiteral("CAM_ADI7"), QStringLiteral("VAL_BASE"), QStringLiteral("COD_IPRO"), QStringLiteral("TIP_REGI"),
        QStringLiteral("COD_CCOS"), QStringLiteral("CCO_RELA")};
    QList<controls::TColumn> columnas;
    for (const QString& c : campos1) {
        int ancho = 64;
        if (c == QLatin1String("NRO_DOCU")) ancho = 124;
        else if (c == QLatin1String("COD_TERC") || c == QLatin1String("VAL_BASE")) ancho = 94;
        columnas << controls::TColumn{c, QString(), ancho};
    }
    ui->QuorvatDBgrid1->setColumns(columnas);

    QFont titulos;
    titulos.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    titulos.setStretch(QFont::SemiCondensed);
    titulos.setPixelSize(11);  // 8 points at 96 dpi
    for (controls::TQuorvatDBgrid* g : {ui->QuorvatDBgrid1, ui->QuorvatDBgrid2}) {
        g->setDefaultDrawing(false);
        // For review only: nothing typed here reaches the database, so an edit would only
        // change what the accounting file says, without a trace. Tab leaves the grid (the
        // arrows move between its cells): cell by cell over a day's movements it would hold
        // the keyboard.
        g->setOptions(controls::dgTitles | controls::dgIndicator | controls::dgColumnResize | controls::dgColLines |
                      controls::dgRowLines | controls::dgConfirmDelete | controls::dgCancelOnExit |
                      controls::dgTitleClick | controls::dgTitleHotTrack);
        g->model()->setDisplayFormats(formatosDeGrilla());
        // The account name of every row in view, from the run's names: the data set
        // computes it only for its current record.
        g->model()->setCalculatedText([](data::TDataSet& ds, int recNo, data::TField& campo) -> QString {
            if (!DtmNmPlimo || campo.FieldName().compare(QLatin1String("DtfNomCuen"), Qt::CaseInsensitive) != 0)
                return QString();
            return DtmNmPlimo->NombreCuentaDe(ds, recNo);
        });
        g->setColorFilaA(Qt::white);
        g->setColorFilaB(palette().color(QPalette::ToolTipBase));
        g->setColorFoco(palette().color(QPalette::Highlight));
        g->setTitleFont(titulos);
        g->setDataSource(DtsFrm());
        // Each grid fills its group box, also when an anchored box grows.
        auto* marco = new QVBoxLayout(g->parentWidget());
        marco->setContentsMargins(2, 2, 2, 2);
        if (g == ui->QuorvatDBgrid2) {
            // Beside the count in the box's title: which company and date the grid holds,
            // and when it was loaded.
            mLblConsulta = new QLabel(g->parentWidget());
            mLblConsulta->setObjectName(QStringLiteral("LblConsulta"));
            mLblConsulta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            mLblConsulta->hide();
            marco->addWidget(mLblConsulta);
        }
        marco->addWidget(g);
    }
}

void TFrmNmPlimo::ordenarTabulacion() {
    // The order the screen reads in: the company, the inputs of the top row left to right,
    // the process type (one stop, the arrows choose inside it), the grid, then the buttons.
    QList<QWidget*> cadena;
    cadena << cmbEmpresa() << ui->EdtFecProc << ui->QvFecProc << ui->EdtCtaPte << ui->EdtPathFiles << ui->SpeedButton1;
    for (int i = 0; ui->RgpTipProc->button(i); ++i) cadena << static_cast<QWidget*>(ui->RgpTipProc->button(i));
    cadena << ui->QuorvatDBgrid1 << ui->QuorvatDBgrid2 << QVDBQbe1() << BitBtnAcepta() << ui->BitBtnErrores;
    // The base's cancel and help buttons lie outside the panel: out of sight, so out of the
    // tab order too (a Space on an unseen cancel would close the window); nor is the work
    // area's scroll frame a stop, which would show no focus.
    for (QPushButton* oculto : {BitBtnCancela(), BitBtnAyuda()}) oculto->setFocusPolicy(Qt::NoFocus);
    for (QScrollArea* marco : findChildren<QScrollArea*>()) marco->setFocusPolicy(Qt::NoFocus);
    for (qsizetype i = 1; i < cadena.size(); ++i) setTabOrder(cadena[i - 1], cadena[i]);
}

void TFrmNmPlimo::ponerAtajos() {
    // Alt letters, one per letter in the window: the buttons, the boxes (Alt takes the
    // focus to the box's field) and the process type's items; the menu items have theirs.
    QVDBQbe1()->setText(QStringLiteral("&Consultar"));
    BitBtnAcepta()->setText(QStringLiteral("&Aceptar"));
    ui->BitBtnErrores->setText(QStringLiteral("&Errores"));
    ui->GroupBox2->setTitle(QStringLiteral("&Fecha de Proceso"));
    ui->GroupBox3->setTitle(QStringLiteral("Cuenta Contable P&uente"));
    ui->GroupBox4->setTitle(QStringLiteral("Carpeta &Destino"));
    ui->RgpTipProc->setTitle(QStringLiteral("&Tipo Proceso"));
    if (auto* etiqueta = findChild<QLabel*>(QStringLiteral("LEmpresa"))) {
        etiqueta->setText(QStringLiteral("E&mpresa"));
        etiqueta->setBuddy(cmbEmpresa());
    }
}

QWidget* TFrmNmPlimo::campoDeLaComprobacion(const QString& mensaje) const {
    if (mensaje == kSinFecha || mensaje == kFechaInvalida || mensaje == kFechaCambiada) return ui->EdtFecProc;
    if (mensaje == kSinRuta || mensaje.startsWith(QLatin1String("El tipo de proceso"))) return ui->EdtPathFiles;
    if (mensaje == kEmpresaCambiada) return cmbEmpresa();
    if (mensaje == kMovimientosCambiaron) return QVDBQbe1();
    // The bridge account's own checks (missing, or a character that would break its line).
    if (mensaje.contains(QLatin1String("cuenta contable puente"))) return ui->EdtCtaPte;
    return nullptr;
}

void TFrmNmPlimo::FormCreate(QObject* Sender) {
    if (DtmNmPlimo) DtmNmPlimo->bindForm(this);
    gStNombProg = QStringLiteral("QNmPlimo");
    if (DtmGnLibre) {
        DtmGnLibre->gStCodUsua = gStCodiUsua;
        DtmGnLibre->gStCodProg = gStNombProg;
        DtmGnLibre->gStTituloRpt = QStringLiteral("Reporte de Errores");
        // The error report asks the database log for this company before any change of it.
        DtmGnLibre->gSmCodigoEmpresa = ui::currentCompany();
    }
    data::SClientDataSet* movimientos = DtmNmPlimo ? DtmNmPlimo->CdsNmDncmo : nullptr;
    QVDBQbe1()->SetDataset(movimientos);
    DtsFrm()->DataSet(movimientos);
    TFrmFormaProcesos::FormCreate(Sender);
}

void TFrmNmPlimo::cmbEmpresaChange(QObject* Sender) {
    if (DtmGnLibre) DtmGnLibre->gSmCodigoEmpresa = ui::currentCompany();
    TFrmFormaProcesos::cmbEmpresaChange(Sender);
    ui->BitBtnErrores->setEnabled(false);
    habilitarBalance();
}

void TFrmNmPlimo::QvFecProcClick(QObject*) {
    if (ui->QvFecProc->Fecha() != kUnknown) ui->EdtFecProc->setText(ui->QvFecProc->Fecha());
}

void TFrmNmPlimo::SpeedButton1Click(QObject*) {
    const QString actual = ui->EdtPathFiles->text();
    // A type that posts takes a file: the button picks one, starting where the box points.
    if (const nmplimo::TipoProceso* tipo = nmplimo::tipoProceso(ui->RgpTipProc->ItemIndex()); tipo && tipo->envia()) {
        QString archivo = actual;
        if (ui::dialogs().SelectOpenFile(QStringLiteral("Seleccione el archivo JSON a enviar"),
                                         QStringLiteral("Archivos JSON (*.json)"), archivo))
            ui->EdtPathFiles->setText(archivo);
        return;
    }
    // The browser starts at the current destination (its folder when it names a file).
    QString carpeta;
    if (!actual.isEmpty()) {
        const QFileInfo fi(actual);
        if (fi.isDir()) carpeta = actual;
        else if (QFileInfo(fi.path()).isDir()) carpeta = fi.path();
    }
    if (!ui::dialogs().SelectDirectory(QStringLiteral("Seleccione una carpeta de destino"), carpeta)) return;
    if (!carpeta.endsWith(kPathDelim)) carpeta += kPathDelim;
    ui->EdtPathFiles->setText(carpeta);
}

void TFrmNmPlimo::QVDBQbe1Click(QObject*) {
    if (mGuarda.enCurso()) throw rt::EAbort();
    nuevaCorrida();
    comprobando([&] {
        const QString texto = ui->EdtFecProc->text();
        if (texto.isEmpty()) rechazar(kSinFecha);
        gDtFechaProceso = leerFecha(texto);
    });
}

void TFrmNmPlimo::nuevaCorrida() {
    // A press that starts the operator's work drops the last run's result (its balance
    // with it), so nothing of two runs is ever mixed.
    mResultadoCorrida = rt::RunResult();
    habilitarBalance();
}

void TFrmNmPlimo::comprobando(const std::function<void()>& pasos) {
    try {
        pasos();
    } catch (const rt::ECheckError& e) {
        mResultadoCorrida.outcome = rt::RunOutcome::StoppedByCheck;
        // The message names a field: the keyboard is on it once the message is read.
        if (QWidget* campo = campoDeLaComprobacion(e.Message())) campo->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

rt::RunRequest TFrmNmPlimo::solicitud(rt::TDateTime fecha) const {
    rt::RunRequest s;
    s.company = ui::currentCompany();
    s.processDate = fecha;
    s.destination = ui->EdtPathFiles->text();
    s.type = static_cast<int16_t>(ui->RgpTipProc->ItemIndex());
    s.bridgeAccount = rt::Trim(ui->EdtCtaPte->text());
    s.dryRun = rt::dryRun();
    return s;
}

void TFrmNmPlimo::QVDBQbe1SetupParametros() {
    if (data::SClientDataSet* ds = QVDBQbe1()->ClientDataSet())
        ds->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(gDtFechaProceso);
}

void TFrmNmPlimo::BitBtnAceptaClick(QObject*) {
    if (mGuarda.enCurso()) return;
    nuevaCorrida();
    rt::RunRequest pedido;
    comprobando([&] {
        pedido = solicitud(fechaDeProceso(ui->EdtFecProc->text()));
        // A type the table lacks is the run's to refuse; it asks for a folder as a file does.
        const nmplimo::TipoProceso* tipo = nmplimo::tipoProceso(pedido.type);
        // The run walks the movements the query loaded: under another date it would write
        // them with that date, under another company another's. A named JSON file is not a
        // walk of them. Movements payroll changed since the query are queried again first.
        const bool recorre = tipo && nmplimo::recorreMovimientos(*tipo, pedido.destination);
        const auto cargada = DtmNmPlimo ? DtmNmPlimo->consultaCargada() : std::nullopt;
        if (recorre && cargada && cargada->fecha != pedido.processDate) rechazar(kFechaCambiada);
        if (recorre && cargada && cargada->empresa != pedido.company) rechazar(kEmpresaCambiada);
        gDtFechaProceso = pedido.processDate;
        if (!tipo || tipo->pideCarpeta) gStRutaDestino = rutaDestino(pedido.destination);
        if (tipo) {
            if (const QString rechazo = nmplimo::rechazoDeRuta(*tipo, pedido.destination); !rechazo.isEmpty())
                rechazar(rechazo);
        }
        if (recorre && DtmNmPlimo && DtmNmPlimo->MovimientosCambiaron()) rechazar(kMovimientosCambiaron);
    });
    if (!DtmNmPlimo) return;
    {
        const auto ejecucion = mGuarda.iniciar();
        mResultadoCorrida = DtmNmPlimo->Exportar(pedido);
    }
    habilitarBalance();
}

void TFrmNmPlimo::MnuGenerarComprobantesClick(QObject*) {
    if (mGuarda.enCurso()) return;
    nuevaCorrida();
    rt::RunRequest pedido;
    comprobando([&] {
        pedido = solicitud(fechaDeProceso(ui->EdtFecProc->text()));
        gDtFechaProceso = pedido.processDate;
        gStRutaDestino = rutaDestino(pedido.destination);
        gStCuentaPuente = pedido.bridgeAccount;
        // An account that would break the bridge line is refused like a missing one.
        try {
            nmplimo::comprobarCuentaPuente(pedido.bridgeAccount);
        } catch (const rt::Exception& e) {
            rechazar(e.Message());
        }
    });
    if (!DtmNmPlimo) return;
    data::SClientDataSet* movimientos = DtmNmPlimo->CdsNmNcmov;
    movimientos->Close();
    movimientos->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(pedido.processDate);
    try {
        movimientos->Open();
    } catch (const rt::Exception& e) {
        // Movements that cannot be read (a server failure) fail the run: reported the way
        // the run reports its own failures.
        if (DtmGnLibre) {
            DtmGnLibre->InicLog();
            DtmGnLibre->GrabarLogQ2Cli(e.Message());
        }
        setErroresEnabled(true);
        nmplimo::MostrarMensajeFinal(true, mResultadoCorrida);
        return;
    }
    // More than one file needs the bridge account on every bridge line.
    comprobando([&] {
        if (movimientos->RecordCount() > nmplimo::kMovimientosPorComprobante && pedido.bridgeAccount.isEmpty()) {
            movimientos->Close();
            rechazar(kSinCuentaPuente);
        }
    });
    {
        const auto ejecucion = mGuarda.iniciar();
        mResultadoCorrida = DtmNmPlimo->GenerarComprobantes(pedido);
    }
    habilitarBalance();
}

void TFrmNmPlimo::MnuBalanceClick(QObject*) {
    if (mGuarda.enCurso()) return;
    nmplimo::MostrarBalance(mResultadoCorrida, CdsGnEmpre(), this);
}

void TFrmNmPlimo::MnuConciliarClick(QObject*) {
    if (mGuarda.enCurso()) return;
    QString manifiesto = mResultadoCorrida.manifest;
    if (manifiesto.isEmpty()) {
        QString elegido = ui->EdtPathFiles->text();
        if (!ui::dialogs().SelectOpenFile(QStringLiteral("Seleccione el manifiesto de la exportación"),
                                          QStringLiteral("Manifiestos (*.manifest.json)"), elegido))
            return;
        manifiesto = elegido;
    }
    // The books' trial balance, looked for beside the export first.
    QString saldos = QFileInfo(manifiesto).absolutePath() + kPathDelim;
    if (!ui::dialogs().SelectOpenFile(QStringLiteral("Seleccione el balance de comprobación de la contabilidad"),
                                      QStringLiteral("Balances de comprobación (*.csv *.txt);;Todos los archivos (*)"), saldos))
        return;
    nmplimo::MostrarConciliacion(manifiesto, saldos, CdsGnEmpre(), this);
}

void TFrmNmPlimo::habilitarBalance() {
    // Follows the form's result: a new press drops the last run's balance, a run leaves its own.
    if (mMnuBalance) mGuarda.habilitar(mMnuBalance, nmplimo::HayBalance(mResultadoCorrida));
}

void TFrmNmPlimo::BitBtnErroresClick(QObject*) {
    if (mGuarda.enCurso()) return;
    if (!DtmGnLibre) return;
    // The last run's balance names it exactly (the ledger run too); without one, the line
    // kept as the run ended stands.
    if (const std::optional<rt::RunBalance>& balance = mResultadoCorrida.balance)
        DtmGnLibre->gStSubtituloRpt = subtituloDeCorrida(balance->processDate, balance->type);
    DtmGnLibre->GenerarRptError(gInSessionID, CdsGnEmpre(), true);
}

bool TFrmNmPlimo::eventFilter(QObject* watched, QEvent* e) {
    // Closing the main window while a run walks would hide it with the run going on: the
    // run's progress window asks whether to stop it instead, and the window stays.
    if (e->type() == QEvent::Close && watched == window() && mGuarda.enCurso()) {
        e->ignore();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* progreso = qobject_cast<nmplimo::TFrmInfoP50*>(t); progreso && progreso->enCurso()) {
                progreso->preguntarDetener();
                break;
            }
        return true;
    }
    return TFrmFormaProcesos::eventFilter(watched, e);
}

void TFrmNmPlimo::showEvent(QShowEvent* e) {
    TFrmFormaProcesos::showEvent(e);
    if (QWidget* ventana = window(); ventana && ventana != mVentanaVigilada) {
        if (mVentanaVigilada) mVentanaVigilada->removeEventFilter(this);
        ventana->installEventFilter(this);
        mVentanaVigilada = ventana;
    }
    // The operator starts with the date: the box takes typing as the window opens.
    if (!mMostrada) {
        mMostrada = true;
        ui->EdtFecProc->setFocus(Qt::OtherFocusReason);
    }
}

// Shorter than the design: the work area then scrolls, so the window also fits a laptop's
// screen at a larger display scale (1366×768 at 125% leaves about 580 points of height).
// Narrower by 50 points: a 1024-pixel screen at 125% is 819 points, which holds 800 and a
// window frame; the destination box then keeps 310 of its 360 pixels, some 50 characters
// of a path.
QSize TFrmNmPlimo::tamanoMinimo() const { return QSize(800, 540); }

void TFrmNmPlimo::setCaptionGrbDatos(const QString& caption) { ui->GrbDatos->setTitle(caption); }
void TFrmNmPlimo::setCaptionGrpbxJSON(const QString& caption) { ui->GrpbxJSON->setTitle(caption); }
void TFrmNmPlimo::setConsultaCargada(const QString& texto) {
    mLblConsulta->setText(texto);
    mLblConsulta->setVisible(!texto.isEmpty());
}
void TFrmNmPlimo::setErroresEnabled(bool enabled) {
    // Told as each run ends (its date is the run's), so a query or another date typed
    // before the errors are printed does not rename the run they belong to.
    if (DtmGnLibre) {
        const controls::TRadioGroup& tipos = *ui->RgpTipProc;
        DtmGnLibre->gStSubtituloRpt = subtituloDeCorrida(rt::FormatDateTime(rt::formatSettings().ShortDateFormat, gDtFechaProceso),
                                                         tipos.Items().value(tipos.ItemIndex()));
    }
    mGuarda.habilitar(ui->BitBtnErrores, enabled);
}

QGroupBox* TFrmNmPlimo::GroupBox2() const { return ui->GroupBox2; }
QLineEdit* TFrmNmPlimo::EdtFecProc() const { return ui->EdtFecProc; }
controls::TQvFecha* TFrmNmPlimo::QvFecProc() const { return ui->QvFecProc; }
QGroupBox* TFrmNmPlimo::GroupBox3() const { return ui->GroupBox3; }
QLineEdit* TFrmNmPlimo::EdtCtaPte() const { return ui->EdtCtaPte; }
QGroupBox* TFrmNmPlimo::GroupBox4() const { return ui->GroupBox4; }
QLineEdit* TFrmNmPlimo::EdtPathFiles() const { return ui->EdtPathFiles; }
QToolButton* TFrmNmPlimo::SpeedButton1() const { return ui->SpeedButton1; }
controls::TRadioGroup* TFrmNmPlimo::RgpTipProc() const { return ui->RgpTipProc; }
QGroupBox* TFrmNmPlimo::GrbDatos() const { return ui->GrbDatos; }
controls::TQuorvatDBgrid* TFrmNmPlimo::QuorvatDBgrid1() const { return ui->QuorvatDBgrid1; }
QGroupBox* TFrmNmPlimo::GrpbxJSON() const { return ui->GrpbxJSON; }
controls::TQuorvatDBgrid* TFrmNmPlimo::QuorvatDBgrid2() const { return ui->QuorvatDBgrid2; }
QPushButton* TFrmNmPlimo::BitBtnErrores() const { return ui->BitBtnErrores; }
