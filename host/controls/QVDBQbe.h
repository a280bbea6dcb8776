#pragma once

#include <QPointer>
#include <QPushButton>
#include <functional>

#include "data/DataSet.h"

namespace data { class SClientDataSet; }

namespace controls {

/// The query-by-example button. A click runs, in this order:
/// 1. OnClick (the form's click handler); an error raised there stops the query;
/// 2. OnSetupParametros (the form sets the bound data set's parameters);
/// 3. the bound data set is opened afresh: Close, then Open.
/// The button's own clicked signal runs Click() under ui::runHandler, so an error of any
/// step reaches the application's exception handling and never leaves the signal.
///
/// Errors: Click() passes on whatever a step raises (the data set stays as that step left
/// it: closed when Open failed). Without a bound data set steps 1 and 2 still run.
class TQVDBQbe : public QPushButton {
    Q_OBJECT
public:
    explicit TQVDBQbe(QWidget* parent = nullptr);
    ~TQVDBQbe() override;

    /// Binds the data set the button queries (nullptr unbinds; not owned).
    void SetDataset(data::TDataSet* dataSet);
    data::TDataSet* Dataset() const { return mDataSet; }
    /// The bound data set as the host's client data set, or nullptr when it is another kind.
    data::SClientDataSet* ClientDataSet() const;

    /// The component's own tag (the form's resource sets it).
    int Tag = 0;

    std::function<void(QObject* Sender)> OnClick;
    std::function<void()> OnSetupParametros;

    /// Runs the three steps above; raises what they raise. A disabled button does nothing.
    void Click();

private:
    QPointer<data::TDataSet> mDataSet;
};

} // namespace controls
