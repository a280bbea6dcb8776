#pragma once

#include "proce/DemoSession.h"

#include "interface/DNmPlimo.h"
#include "library/UGnLibre.h"
#include "proce/SessionGlobals.h"
#include "runtime/Regional.h"
#include "screens/UNmPlimo.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <memory>

namespace qvtest {

/// The interface process form as the plug-in creates it, over the demo session: dates
/// written dd/mm/yyyy, the operator's dialogs recorded, user ADMIN of company 1, the library
/// and interface modules made. Everything is put back after each case.
class FrmNmPlimoFixture : public DemoSessionTest {
protected:
    void SetUp() override {
        savedFormat = rt::formatSettings();
        fechasEn(QStringLiteral("dd/mm/yyyy"));
        auto rec = std::make_unique<ui::RecordingDialogs>();
        dialogs = rec.get();
        savedDialogs = ui::setDialogs(std::move(rec));
        ui::Application()->setTag(1);
        gStCodiUsua = QStringLiteral("ADMIN");
        DtmGnLibre = new TDtmGnLibre(ui::Application());
        DtmNmPlimo = new TDtmNmPlimo(ui::Application());
        form = std::make_unique<TFrmNmPlimo>();
        form->FormCreate(form.get());
    }
    void TearDown() override {
        form.reset();
        delete DtmNmPlimo;
        DtmNmPlimo = nullptr;
        delete DtmGnLibre;
        DtmGnLibre = nullptr;
        ui::setDialogs(std::move(savedDialogs));
        rt::setFormatSettings(savedFormat);
    }

    // Dates written as `formato` (its separators as they stand), the rest as it was.
    void fechasEn(const QString& formato) {
        rt::FormatSettings fs = savedFormat;
        fs.ShortDateFormat = formato;
        fs.DateSeparator = QChar();
        rt::setFormatSettings(fs);
    }

    rt::FormatSettings savedFormat;
    ui::RecordingDialogs* dialogs = nullptr;
    std::unique_ptr<ui::IDialogs> savedDialogs;
    std::unique_ptr<TFrmNmPlimo> form;
};

} // namespace qvtest
