/*
 * A push button that reruns a query: a click calls the form's handlers, then closes and reopens
 * the attached data set.
 */
#include "QVDBQbe.h"

#include "data/SClientDataSet.h"
#include "ui/Application.h"

namespace controls {

TQVDBQbe::TQVDBQbe(QWidget* parent) : QPushButton(parent) {
    connect(this, &QAbstractButton::clicked, this, [this] { ui::runHandler([this] { Click(); }); });
}

TQVDBQbe::~TQVDBQbe() = default;

void TQVDBQbe::SetDataset(data::TDataSet* dataSet) { mDataSet = dataSet; }

data::SClientDataSet* TQVDBQbe::ClientDataSet() const {
    return qobject_cast<data::SClientDataSet*>(mDataSet.data());
}

void TQVDBQbe::Click() {
    if (!isEnabled()) return;  // a disabled button does nothing, also when clicked from code
    if (OnClick) OnClick(this);
    // Parameters are set before the reopening, so that Open runs with the new values.
    if (OnSetupParametros) OnSetupParametros();
    if (mDataSet) {
        mDataSet->Close();
        mDataSet->Open();
    }
}

} // namespace controls
