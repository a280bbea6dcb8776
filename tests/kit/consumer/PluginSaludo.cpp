// CKitSaludo.odql: a process plug-in of another tree, built on the installed kit alone. Its
// form stands on the kit's process-form base: a name, a folder and a greeting to choose, and
// accept writes the greeting to saludo.txt in the folder. It publishes its batch steps, so
// quorvat-run --batch drives it as it drives any plug-in of the suite.
#include "proce/BatchSteps.h"
#include "proce/FormaProcesos.h"
#include "proce/SessionGlobals.h"
#include "runtime/ComString.h"
#include "runtime/Exceptions.h"
#include "runtime/RunState.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdint>
#include <memory>

// C linkage keeps each entry point's name unmangled, so a host can look it up by that name, and
// the visibility attribute exports it even when the build hides symbols by default.
#define KIT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class TFrmSaludo : public TFrmFormaProcesos {
public:
    // The widgets are parented to AreaTrabajo() or to the group box, so Qt deletes them with the
    // form. EdtNombre, EdtCarpeta and RgpSaludo are also the names the batch tables below act on,
    // so rename them in both places.
    TFrmSaludo() {
        setObjectName(QStringLiteral("FrmSaludo"));
        mNombre = new QLineEdit(AreaTrabajo());
        mNombre->setObjectName(QStringLiteral("EdtNombre"));
        mNombre->setGeometry(8, 8, 200, 21);
        mCarpeta = new QLineEdit(AreaTrabajo());
        mCarpeta->setObjectName(QStringLiteral("EdtCarpeta"));
        mCarpeta->setGeometry(8, 36, 400, 21);
        auto* saludos = new QGroupBox(QStringLiteral("Saludo"), AreaTrabajo());
        saludos->setObjectName(QStringLiteral("RgpSaludo"));
        saludos->setGeometry(420, 0, 150, 66);
        mHola = new QRadioButton(QStringLiteral("Hola"), saludos);
        mHola->setGeometry(6, 18, 140, 20);
        mHola->setChecked(true);
        // Needs no member: radio buttons under one parent exclude each other, so mHola unchecked
        // means this one is chosen.
        auto* buenosDias = new QRadioButton(QStringLiteral("Buenos días"), saludos);
        buenosDias->setGeometry(6, 40, 140, 20);
    }

    void BitBtnAceptaClick(QObject*) override {
        // Start from a fresh result, because errors are appended below and those of an earlier
        // press would stay in the list.
        mResultadoCorrida = rt::RunResult();
        const QString nombre = mNombre->text().trimmed();
        if (nombre.isEmpty()) {
            // Set before the throw, which leaves the method at once and would otherwise lose the
            // outcome.
            mResultadoCorrida.outcome = rt::RunOutcome::StoppedByCheck;
            throw rt::ECheckError(QStringLiteral("Por favor asigne un nombre"));
        }
        QFile archivo(mCarpeta->text() + QStringLiteral("/saludo.txt"));
        // Encoded first so that the size compared below is in bytes: "Buenos días, Ana" with its
        // newline is 17 characters but 18 bytes.
        const QByteArray texto = ((mHola->isChecked() ? QStringLiteral("Hola, ") : QStringLiteral("Buenos días, ")) + nombre + QLatin1Char('\n')).toUtf8();
        // QFile buffers writes, so a full disk may show only at flush(); left to the destructor,
        // that failure would go unreported.
        if (!archivo.open(QIODevice::WriteOnly) || archivo.write(texto) != texto.size() || !archivo.flush()) {
            mResultadoCorrida.outcome = rt::RunOutcome::EndedWithErrors;
            mResultadoCorrida.errors << QStringLiteral("No se pudo escribir %1").arg(archivo.fileName());
            ui::ShowMessage(QStringLiteral("Proceso terminado con errores"));
            return;
        }
        mResultadoCorrida.outcome = rt::RunOutcome::Succeeded;
        mResultadoCorrida.summary = QStringLiteral("Resumen: 1 saludo escrito");
        ui::ShowMessage(QStringLiteral("Proceso terminado satisfactoriamente"));
    }

private:
    QLineEdit* mNombre;
    QLineEdit* mCarpeta;
    QRadioButton* mHola;
};

// Owned here from the end of QOpLoadDllW until QOpUnLoadDll; null outside that span.
TFrmSaludo* gForma = nullptr;

QString texto(const char16_t* p) { return p ? QString::fromUtf16(p) : QString(); }

using proce::BatchAction;
using proce::BatchActionKind;
using proce::BatchPhase;

constexpr BatchAction kNombre[] = {{BatchActionKind::Type, "EdtNombre"}};
constexpr BatchAction kCarpeta[] = {{BatchActionKind::Type, "EdtCarpeta"}};
// The order matters: accept reads the radio button when it is pressed, so the choice must come
// first.
constexpr BatchAction kSaludo[] = {{BatchActionKind::Choose, "RgpSaludo"}, {BatchActionKind::Press, "BitBtnAcepta"}};
// The pointers carry no length, so each actionCount must equal the size of its array, and choices
// the number of buttons in RgpSaludo.
constexpr proce::BatchStep kPasos[] = {
    {.option = "--nombre", .value = "TEXT", .help = "typed into the name box", .phase = BatchPhase::Input,
     .actions = kNombre, .actionCount = 1},
    {.option = "--carpeta", .value = "DIR", .help = "typed into the folder box", .phase = BatchPhase::Input,
     .actions = kCarpeta, .actionCount = 1},
    {.option = "--saludo", .value = nullptr, .help = "the greeting chosen (default 0); then accept is pressed",
     .phase = BatchPhase::Run, .actions = kSaludo, .actionCount = 2, .choices = 2, .byDefault = "0"},
};
// The 3 is the number of entries in kPasos; change it with them.
constexpr proce::BatchSteps kTabla = {proce::kBatchStepsLayout, kPasos, 3};

} // namespace

// The session globals are filled before the form is built, so its constructor and FormCreate can
// already read them. The unique_ptr keeps the form until FormCreate returns: if that throws, the
// form is deleted and gForma is left as it was. gForma holds one form, so unload before loading
// again.
KIT_EXPORT uintptr_t QV_STDCALL QOpLoadDllW(int32_t, const char16_t* protocolo, const char16_t* alias,
                                            const char16_t* servidor, const char16_t* usuario, const char16_t* clave,
                                            const char16_t* empresa, const char16_t*, const char16_t*) {
    gStProtocolo = texto(protocolo);
    gStAliasCnx = texto(alias);
    gStParSrv = texto(servidor);
    gStParUsu = texto(usuario);
    gStParPas = texto(clave);
    gStParEmp = texto(empresa);
    auto forma = std::make_unique<TFrmSaludo>();
    ui::Application()->InsertComponent(forma.get());
    forma->FormCreate(forma.get());
    gForma = forma.release();
    return static_cast<uintptr_t>(gForma->winId());
}

// Harmless without a loaded form, since deleting null does nothing; the reset makes later resizes
// no-ops.
KIT_EXPORT void QOpUnLoadDll() {
    delete gForma;
    gForma = nullptr;
}

KIT_EXPORT void CambiarTamano(int32_t ancho, int32_t alto) {
    if (gForma) gForma->CambiarTamano(ancho, alto);
}

// The table is a static constant, so it can be read with no form loaded.
KIT_EXPORT const proce::BatchSteps* QOpBatchSteps() { return &kTabla; }
