#pragma once

#include "DataSet.h"

#include <QObject>

namespace data {

/// Links a data set to the controls that show it (the platform's data source). A grid
/// connects to the signals; they are not emitted while the data set's controls are
/// disabled (DisableControls), and EnableControls sends one dataSetChanged instead.
class SDataSource : public QObject {
    Q_OBJECT
public:
    explicit SDataSource(QObject* parent = nullptr);
    ~SDataSource() override;

    TDataSet* DataSet() const { return mDataSet; }
    /// Attaches to `dataSet` (nullptr detaches). A data set being destroyed detaches itself.
    void DataSet(TDataSet* dataSet);
    bool Enabled() const { return mEnabled; }
    void Enabled(bool enabled) { mEnabled = enabled; }
    /// The data set's state, dsInactive when there is none.
    TDataSetState State() const { return mDataSet ? mDataSet->State() : dsInactive; }

signals:
    /// Opened, closed, records added, removed or replaced, filter changed: redraw all.
    void dataSetChanged();
    /// A field of the record being edited changed.
    void recordChanged();
    /// Another record became current.
    void scrolled();
    /// Edit or insert state entered.
    void stateChanged();

private:
    friend class TDataSet;
    void dataEvent(DataEvent e);

    TDataSet* mDataSet = nullptr;
    bool mEnabled = true;
};

} // namespace data
