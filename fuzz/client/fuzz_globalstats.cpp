// The saved statistics file, damaged or hostile, read as the start-up reads
// it, against the sample's definitions: the records before a fault stay whole,
// and the record holders of every statistic are found over what was read.
#include <cstddef>
#include <cstdint>

#include "client/SavedPlayerStats.h"
#include "fuzz/game/SampleGame.h"
#include "game/enums/NameTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startSampleServices();
    if (size > 65536)
        return 0;
    SavedPlayerStatsList list;
    list.read(reinterpret_cast<const char*>(data), static_cast<int>(size));
    fuzzCheck(list.getCount() <= SavedPlayerStatsList::kMaxRecords);
    for (int i = 0; i < list.getCount(); ++i) {
        const SavedPlayerStats* r = list.getRecord(i);
        fuzzCheck(r->normal.getCount() == SavedPlayerStats::kNormalCount);
        fuzzCheck(r->fun.getCount() == SavedPlayerStats::kFunCount);
        fuzzCheck(r->other.getCount() == SavedPlayerStats::kOtherCount);
    }
    // Every rule over a short list; a long one only costs time.
    if (list.getCount() > 64)
        return 0;
    String text;
    int value = 0;
    for (int s = 0; s < SavedPlayerStats::kNormalCount; ++s)
        list.getRecordHolder(kStatTypeGlobalNormal, s, text, value);
    for (int s = 0; s < SavedPlayerStats::kFunCount; ++s) {
        list.getRecordHolder(kStatTypeGlobalFun, s, text, value);
        fuzzCheck(list.getCount() > 0 || (text == "-" && value == 0));
    }
    for (int s = 0; s < SavedPlayerStats::kOtherCount; ++s)
        list.getRecordHolder(kStatTypeGlobalOther, s, text, value);
    return 0;
}
