#pragma once

#include "FormaPrueba.h"
#include "ProgresoPrueba.h"

#include "interface/DNmPlimo.h"
#include "library/DemoServer.h"
#include "library/UGnLibre.h"

#include "testmain/TestSupport.h"

#include "data/SDatabase.h"
#include "runtime/RunState.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace qvtest {

/// The interface module as the process form drives it, in a test: a settings folder, the
/// application server over a demo database, the library and interface modules of company
/// 1 bound to a FormaPrueba, the operator's dialogs recorded, and progress windows that are
/// VentanaPrueba over `visto`, stopping after `detenerTras` and calling `alTerminar`.
/// A fixture derives from it beside its GoogleTest base, calls montar() in SetUp and
/// desmontar() in TearDown.
class ModuloInterfaz {
protected:
    /// The regional texts most cases run under.
    static constexpr const char* kTextos = "[Regional]\nFormatoFechaCorta=dd/mm/yyyy\nSeparadorDecimal=.\n";

    /// Writes `textos` to the settings folder (none when empty) and makes everything over
    /// the database `dbParams` names.
    void montar(const QStringList& dbParams, const QByteArray& textos = {}) {
        if (!textos.isEmpty()) settings.writeTextos(textos);
        params = dbParams;
        server = std::make_unique<DemoServerScope>(params);
        ui::Application()->setTag(1);
        lib = std::make_unique<TDtmGnLibre>(nullptr);
        DtmGnLibre = lib.get();
        module = std::make_unique<TDtmNmPlimo>(nullptr);
        form = std::make_unique<FormaPrueba>(&server->connection);
        module->bindForm(form.get());
        dialogs = new ui::RecordingDialogs;
        oldDialogs = ui::setDialogs(std::unique_ptr<ui::IDialogs>(dialogs));
        nmplimo::progressWindowFactory() = [this](QObject*) {
            return std::make_unique<VentanaPrueba>(visto, detenerTras, alTerminar);
        };
        out = dir.path() + QStringLiteral("/");
    }

    /// Puts back what montar() changed; harmless when it never ran (a skipped case).
    void desmontar() {
        nmplimo::progressWindowFactory() = nullptr;
        if (oldDialogs) ui::setDialogs(std::move(oldDialogs));
        module.reset();
        DtmGnLibre = nullptr;
        lib.reset();
        server.reset();
    }

    /// A private copy of the SQLite demo, for cases that write to it.
    QStringList copiaDemo() { return demoSqliteCopy(dbDir.path()); }

    void sql(const QString& statement, std::vector<rt::Variant> args = {}) {
        data::SDatabase db;
        db.Params = params;
        if (args.empty()) db.ExecSQL(statement);
        else db.ExecSQL(statement, args);
    }

    /// Points the company's accounting web service at `url`.
    void direccion(const QString& url, int empresa = 1) {
        sql(QStringLiteral("UPDATE GN_WEBSE SET WES_URLU = :U WHERE COD_EMPR = :E AND TIP_SERV = 'C'"),
            {rt::Variant(url), rt::Variant(int32_t(empresa))});
    }

    /// The texts of the run's error list, in order.
    QStringList errores() {
        QStringList r;
        data::SClientDataSet* e = lib->CdsRptErrores;
        for (e->First(); !e->Eof(); e->Next()) r << e->FieldByName(QStringLiteral("TXT_ERRO"))->AsString();
        return r;
    }

    /// The error-list entries of the test cases' movements of no nature on 31/10/2020
    /// (document M0027 holds NAT_TRAN 'X', M0028 a blank), keyed by their number in the
    /// queried movements' order, which the run walks; moves the query's current record.
    QMap<int, QString> sinNaturaleza() {
        QMap<int, QString> r;
        data::SClientDataSet* mov = module->CdsNmDncmo;
        for (const auto& [documento, naturaleza] : {std::pair{"M0027", "X"}, std::pair{"M0028", " "}}) {
            if (!mov->Locate(QStringLiteral("NRO_DOCU"), rt::Variant(QString::fromLatin1(documento)))) {
                ADD_FAILURE() << documento << " is not among the queried movements";
                continue;
            }
            r[mov->RecNo()] = QStringLiteral("Movimiento %1: la naturaleza '%2' no es débito (D) ni crédito (C): se escribió sin "
                                             "indicador de débito o crédito")
                                  .arg(mov->RecNo())
                                  .arg(QLatin1String(naturaleza));
        }
        // And the amounts the file does not carry exactly (point as the separator).
        for (const auto& [documento, importe, escrito] : {std::tuple{"M0081", "0.000001", "1E-6"}, std::tuple{"M0082", "10000000000000000", "1E16"},
                                                          std::tuple{"M0083", "1234567890123456", "1.23456789012346E15"}}) {
            if (!mov->Locate(QStringLiteral("NRO_DOCU"), rt::Variant(QString::fromLatin1(documento)))) continue;
            r[mov->RecNo()] = QStringLiteral("Movimiento %1: el importe %2 se escribe como %3")
                                  .arg(mov->RecNo())
                                  .arg(QLatin1String(importe), QLatin1String(escrito));
        }
        return r;
    }

    SettingsDir settings;  // first made, last gone: the server's alias and the journal live here
    QTemporaryDir dbDir, dir;
    QStringList params;
    QString out;  // dir, with a final separator
    std::unique_ptr<DemoServerScope> server;
    std::unique_ptr<TDtmGnLibre> lib;
    std::unique_ptr<TDtmNmPlimo> module;
    std::unique_ptr<FormaPrueba> form;
    ui::RecordingDialogs* dialogs = nullptr;
    std::unique_ptr<ui::IDialogs> oldDialogs;
    ProgresoVisto visto;
    int detenerTras = -1;
    std::function<void(int)> alTerminar;
};

/// The usual fixture over ModuloInterfaz, on the demo database or on a private copy of it.
class ModuloInterfazTest : public ::testing::Test, protected ModuloInterfaz {
protected:
    void TearDown() override { desmontar(); }
};

} // namespace qvtest
