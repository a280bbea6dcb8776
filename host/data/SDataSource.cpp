/*
 * Passes a data set's events on as signals and keeps both sides of the attachment in step,
 * including when the source is destroyed.
 */
#include "SDataSource.h"

namespace data {

SDataSource::SDataSource(QObject* parent) : QObject(parent) {}

SDataSource::~SDataSource() {
    if (mDataSet) mDataSet->detach(this);
}

void SDataSource::DataSet(TDataSet* dataSet) {
    if (dataSet == mDataSet) return;
    if (mDataSet) mDataSet->detach(this);
    mDataSet = dataSet;
    if (mDataSet) mDataSet->attach(this);
    // Sent even when mEnabled is false, which silences dataEvent only.
    emit dataSetChanged();
}

void SDataSource::dataEvent(DataEvent e) {
    if (!mEnabled) return;
    switch (e) {
    case DataEvent::DataSetChanged: emit dataSetChanged(); break;
    case DataEvent::RecordChanged: emit recordChanged(); break;
    case DataEvent::Scrolled: emit scrolled(); break;
    case DataEvent::StateChanged: emit stateChanged(); break;
    }
}

} // namespace data
