#pragma once

#include "DataPacket.h"
#include "RecordStream.h"

namespace data {

/// A record stream over rows already held whole: one batch. What a server that reads
/// nothing forward only (a test double, a provider of a handful of rows) hands out.
class PacketStream final : public RecordStream {
public:
    explicit PacketStream(DataPacket packet) : mFields(std::move(packet.Fields)), mRows(std::move(packet.Rows)) {
        mCount = mRows.rowCount();
    }
    const std::vector<TFieldDef>& Fields() const override { return mFields; }
    int64_t RecordCount() const override { return mCount; }
    bool Next(RowBatch& out) override {
        if (mGiven || mRows.rowCount() == 0) return false;
        mGiven = true;
        out.rows = std::move(mRows);
        out.faults.clear();
        return true;
    }

private:
    std::vector<TFieldDef> mFields;
    RowStore mRows;
    int64_t mCount = 0;
    bool mGiven = false;
};

} // namespace data
