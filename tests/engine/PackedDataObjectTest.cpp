/*
 * Checks that objects sent as deltas arrive whole. While a PackedData is in object mode, the
 * fields written to it are recorded in a PackedDataObject, and the stream gets a mask of what
 * differs from a previous object followed by the changed values; the reader fills the rest from
 * its own copy of that previous object. The first tests pin exact bit counts and damaged input.
 * The later ones use random schemas to hold the quicker ways of writing, such as layouts, recycled
 * objects and recordings, to the bytes of plain single calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Report.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedDataObject.h"
#include "engine/data/PackedLayout.h"
#include "tests/support/ReportCapture.h"

namespace {

using Fields = std::function<void(PackedData&)>;
using Owned = std::unique_ptr<PackedDataObject>;

// Writes one object as the delta against previous and returns the stream
// (rewound) and the writer's object.
PackedData writeDelta(const Fields& write, PackedDataObject* previous, bool tree, Owned& written, int sequence = -1,
                      int acknowledged = -1, bool packed = true)
{
    // Sequence and acknowledgement are set before startObject, ahead of the fields that are judged
    // by them. The previous object must stay alive until finishObject, because part of the
    // comparison may wait until then. The new object passes to the caller through written, ready
    // to be the previous object of a later message.
    PackedData s;
    s.packed = packed;
    s.setSequence(sequence);
    s.setAcknowledged(acknowledged);
    s.startObject(previous, tree);
    write(s);
    s.finishObject(true);
    written.reset(s.releaseObject());
    s.rewind();
    return s;
}

// The read callback must make the same calls in the same order as the writer did, and previous
// must equal the object the writer compared with, since unchanged fields are taken from it. The
// stream is left where reading ended, so that callers can ask isReadWhole afterwards.
Owned readDelta(PackedData& s, const Fields& read, PackedDataObject* previous, bool tree)
{
    s.startObjectRead(previous, tree);
    read(s);
    s.clearObjectMode();
    return Owned(s.releaseObject());
}

// The stream is taken by value: rewinding and reading move only the copy, and the caller can still
// read its own from the start.
std::vector<int> leadingBits(PackedData s, int n)
{
    s.rewind();
    std::vector<int> bits;
    for (int i = 0; i < n; ++i)
        bits.push_back(static_cast<int>(s.readBits(1, false)));
    return bits;
}

Fields fiveInts(std::array<int, 5> v)
{
    return [v](PackedData& s) {
        for (int x : v)
            s.writeInt(x, 32, true);
    };
}

} // namespace

TEST(PackedDataObject, OnlyTheFourthOfFiveChangedGivesTheTreeBits)
{
    Owned w0, w1;
    PackedData first = writeDelta(fiveInts({1, 2, 3, 4, 5}), nullptr, true, w0);
    std::array<int, 5> got{};
    Fields read = [&](PackedData& s) {
        for (int& x : got)
            x = s.readInt(32);
    };
    Owned r0 = readDelta(first, read, nullptr, true);
    EXPECT_TRUE(r0->equals(*w0));

    PackedData second = writeDelta(fiveInts({1, 2, 3, 400, 5}), w0.get(), true, w1);
    // The tree is written depth first, with the larger half on the left. The bits say: something
    // changed (1), nothing among the first three (0), something in the last two (1), the fourth
    // changed (1), the fifth did not (0).
    EXPECT_EQ(leadingBits(second, 5), (std::vector<int>{1, 0, 1, 1, 0}));
    // Five mask bits and one value. In the packed encoding a 32-bit field holding 400 takes 17
    // bits.
    EXPECT_EQ(second.getBitCount(), 5 + 17);
    Owned r1 = readDelta(second, read, r0.get(), true);
    EXPECT_EQ(got, (std::array<int, 5>{1, 2, 3, 400, 5}));
    EXPECT_TRUE(second.isReadWhole());
    EXPECT_TRUE(r1->equals(*w1));
}

TEST(PackedDataObject, AnUnchangedObjectCostsOneBitAndReadsBackEqual)
{
    // Ten parameters, one of each kind the stream knows here. The nested object and the array each
    // count as a single parameter of the outer object, however many fields they hold inside.
    Fields write = [](PackedData& s) {
        s.writeInt(-3, 8, true);
        s.writeFloat(2.5f, true);
        s.writeString("name");
        s.writeBool(true);
        s.writeDouble(1e100);
        s.writeIntArray(Array<int32_t>{1, 2, 3});
        s.writeStringArray(Array<String>{"a", "b"});
        s.writeBoolArray(BitArray{true, false});
        s.beginWriteObject(true);
        s.writeUInt(9, 4);
        s.endWriteObject();
        s.beginWriteArray(2);
        s.writeChar('p');
        s.writeChar('q');
        s.endWriteArray();
    };
    Fields read = [](PackedData& s) {
        s.readInt(8);
        s.readFloat();
        s.readString();
        s.readBool();
        s.readDouble();
        Array<int32_t> ints;
        s.readIntArray(ints);
        Array<String> strings;
        s.readStringArray(strings);
        BitArray bits;
        s.readBoolArray(bits, true);
        if (s.beginReadObject())
            s.readUInt(4);
        s.endReadObject();
        // The count is read once and the loop follows it. endReadArray is called even for an empty
        // array, as it closes what beginReadArray opened.
        for (int n = s.beginReadArray(); n > 0; --n)
            s.readChar();
        s.endReadArray();
    };
    for (bool tree : {true, false}) {
        SCOPED_TRACE(tree ? "tree" : "flat");
        Owned w0, w1;
        PackedData first = writeDelta(write, nullptr, tree, w0);
        Owned r0 = readDelta(first, read, nullptr, tree);
        ASSERT_TRUE(r0->equals(*w0));

        // The same calls against the first object find no difference, so only the leading flag 0
        // is sent, in either mask form. Reading it back has to rebuild the strings, arrays and
        // nested parts from r0 alone.
        PackedData again = writeDelta(write, w0.get(), tree, w1);
        EXPECT_EQ(again.getBitCount(), 1);
        Owned r1 = readDelta(again, read, r0.get(), tree);
        EXPECT_TRUE(r1->equals(*r0));
        EXPECT_TRUE(again.isReadWhole());
    }
}

TEST(PackedDataObject, WithoutAPreviousObjectZerosAreNotSent)
{
    Owned w;
    // With no previous object each field is compared with the zero or empty value of its type, so
    // five of the six fields are only flags here. A tree was asked for, yet the flat form with its
    // own count is used, because the reader has no previous object to size a tree by.
    PackedData s = writeDelta(
        [](PackedData& d) {
            d.writeInt(0, 32);
            d.writeFloat(0.0f);
            d.writeBool(false);
            d.writeString("");
            d.writeIntArray(Array<int32_t>{});
            d.writeInt(5, 32);
        },
        nullptr, true, w);
    // Flat form: flag, six flags in counted form, and the one value.
    EXPECT_EQ(s.getBitCount(), 1 + 9 + 6 + 17);
    // The targets start with values other than those expected, so a read that leaves its target
    // alone is noticed. This matters most for ints: reading an empty array has to clear it.
    int i = -1, five = 0;
    float f = -1;
    bool b = true;
    String text = "x";
    Array<int32_t> ints{1};
    readDelta(
        s,
        [&](PackedData& d) {
            i = d.readInt(32);
            f = d.readFloat();
            b = d.readBool();
            text = d.readString();
            d.readIntArray(ints);
            five = d.readInt(32);
        },
        nullptr, true);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(b);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(ints.empty());
    EXPECT_EQ(five, 5);
}

TEST(PackedDataObject, TrackedChangesAreResentUntilAcknowledged)
{
    // message number, acknowledged, tracked value, untracked value, sent tracked, sent untracked
    struct Step {
        int sequence, acknowledged, tracked, untracked;
        bool sendsTracked, sendsUntracked;
    };
    // Traced: the tracked value becomes 2 in message 10. Messages 11 and 12 still carry it,
    // because only message 9 is acknowledged and 9 is less than 10. From message 13 on, message 10
    // is acknowledged and the value rests. The untracked value goes out once, in the message where
    // it differs from the previous object.
    const Step steps[] = {
        {9, 8, 1, 1, true, true},   {10, 9, 2, 2, true, true},    {11, 9, 2, 2, true, false},
        {12, 9, 2, 2, true, false}, {13, 10, 2, 2, false, false}, {14, 10, 2, 2, false, false},
    };
    Owned previous;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.sequence);
        Owned w;
        PackedData s = writeDelta(
            [&](PackedData& d) {
                d.writeInt(st.tracked, 32, true);
                d.writeInt(st.untracked, 32, false);
            },
            previous.get(), false, w, st.sequence, st.acknowledged);
        EXPECT_EQ(w->hasParmChanged(0), st.sendsTracked);
        EXPECT_EQ(w->hasParmChanged(1), st.sendsUntracked);
        if (!st.sendsTracked && !st.sendsUntracked) {
            EXPECT_EQ(s.getBitCount(), 1);
        }
        // The next message is compared with this one, in which the tracked value is already 2. A
        // plain comparison would find nothing to send in message 11, so the resend rests on the
        // message number of the change, carried from object to object.
        previous = std::move(w);
    }
}

TEST(PackedDataObject, NestedObjectsGoingAbsentAndComingBack)
{
    // Writer and reader share this pointer: it is captured by reference, so setting it later
    // reaches both. They have to use the same baseline, because the mask of a returning object
    // says only what differs from it.
    PackedDataObject* fallback = nullptr;
    auto layout = [&](bool present, int inner) -> Fields {
        return [=, &fallback](PackedData& s) {
            s.writeInt(7, 32);
            s.beginWriteObject(present, fallback);
            if (present) {
                s.writeInt(inner, 32);
                s.writeFloat(1.5f);
            }
            // An absent object is opened and closed too. It keeps its place as parameter 1, so
            // that the field after it stays parameter 2 whether the object is there or not.
            s.endWriteObject();
            s.writeInt(8, 32);
        };
    };
    struct Seen {
        bool present = false;
        int inner = 0;
        float f = 0;
    } seen;
    Fields read = [&](PackedData& s) {
        s.readInt(32);
        // Cleared for each message, so that values left over from the one before cannot pass for
        // values read now.
        seen = Seen();
        seen.present = s.beginReadObject(fallback);
        if (seen.present) {
            seen.inner = s.readInt(32);
            seen.f = s.readFloat();
        }
        s.endReadObject();
        s.readInt(32);
    };

    Owned w0, w1, w2, w3, r0, r1, r2, r3;
    PackedData m0 = writeDelta(layout(true, 5), nullptr, true, w0);
    r0 = readDelta(m0, read, nullptr, true);
    EXPECT_TRUE(seen.present && seen.inner == 5 && seen.f == 1.5f);

    // Present and unchanged: nothing but the one bit; the reader copies it whole.
    PackedData m1 = writeDelta(layout(true, 5), w0.get(), true, w1);
    EXPECT_EQ(m1.getBitCount(), 1);
    r1 = readDelta(m1, read, r0.get(), true);
    EXPECT_TRUE(seen.present && seen.inner == 5 && seen.f == 1.5f);
    // Index 1 is the position of the nested object among the three outer parameters.
    EXPECT_TRUE(r1->getNestedObject(1)->isNothingChanged());

    // Absent: the tree bits for position 1 of 3 and the present flag 0, nothing else.
    PackedData m2 = writeDelta(layout(false, 0), w1.get(), true, w2);
    // Depth first over three parameters: something changed (1), the first two contain it (1),
    // parameter 0 did not change (0), parameter 1 did (1), parameter 2 did not (0). The sixth bit
    // is the present flag.
    EXPECT_EQ(leadingBits(m2, 6), (std::vector<int>{1, 1, 0, 1, 0, 0}));
    EXPECT_EQ(m2.getBitCount(), 6);
    r2 = readDelta(m2, read, r1.get(), true);
    EXPECT_FALSE(seen.present);

    // Back again, compared with the fallback baseline: only what differs from it.
    Owned baseline;
    PackedData b = writeDelta(
        [](PackedData& s) {
            s.writeInt(5, 32);
            s.writeFloat(0.0f);
        },
        nullptr, true, baseline);
    // The baseline holds 5 and 0.0 and the returning object 5 and 1.5. Its int therefore counts as
    // unchanged and only the float is sent, even though the object was absent in the previous
    // message and had nothing there to be compared with.
    fallback = baseline.get();
    PackedData m3 = writeDelta(layout(true, 5), w2.get(), true, w3);
    r3 = readDelta(m3, read, r2.get(), true);
    EXPECT_TRUE(seen.present && seen.inner == 5 && seen.f == 1.5f);
    EXPECT_TRUE(m3.isReadWhole());
    PackedDataObject* nested = w3->getNestedObject(1);
    EXPECT_EQ(nested->getPrevious(), baseline.get());
    EXPECT_FALSE(nested->hasParmChanged(0));
    EXPECT_TRUE(nested->hasParmChanged(1));
    EXPECT_TRUE(r3->equals(*w3));
}

TEST(PackedDataObject, ArraysChangingLength)
{
    auto layout = [](std::vector<int> v) -> Fields {
        return [v](PackedData& s) {
            s.beginWriteArray(static_cast<int>(v.size()));
            for (int x : v)
                s.writeInt(x, 32);
            s.endWriteArray();
        };
    };
    std::vector<int> got;
    Fields read = [&](PackedData& s) {
        got.clear();
        for (int n = s.beginReadArray(); n > 0; --n)
            got.push_back(s.readInt(32));
        s.endReadArray();
    };
    Owned w0, w1, w2, r0, r1, r2;
    PackedData m0 = writeDelta(layout({10, 20, 30}), nullptr, true, w0);
    r0 = readDelta(m0, read, nullptr, true);
    EXPECT_EQ(got, (std::vector<int>{10, 20, 30}));

    // 3 to 4: tree bit, the new count, the container's flat mask, only the new element.
    PackedData m1 = writeDelta(layout({10, 20, 30, 40}), w0.get(), true, w1);
    // The array is the only parameter, so its tree is one bit. The container now has four elements
    // where the previous one had three, and a tree sized by three could not describe it; it takes
    // the flat mask: a flag, a count of 9 bits and four element flags. With the two values of 17
    // bits the sum is 49.
    EXPECT_EQ(m1.getBitCount(), 1 + 17 + 1 + 9 + 4 + 17);
    // The 32nd bit is the last of the four element flags, the one for the added value 40.
    EXPECT_EQ(leadingBits(m1, 1 + 17 + 1 + 9 + 4).back(), 1);
    r1 = readDelta(m1, read, r0.get(), true);
    EXPECT_EQ(got, (std::vector<int>{10, 20, 30, 40}));

    // 4 to 2: the count and a container with nothing changed.
    PackedData m2 = writeDelta(layout({10, 20}), w1.get(), true, w2);
    // Both remaining elements equal their old ones, so the container is a single 0 bit. That
    // elements were dropped is told by the count alone.
    EXPECT_EQ(m2.getBitCount(), 1 + 17 + 1);
    r2 = readDelta(m2, read, r1.get(), true);
    EXPECT_EQ(got, (std::vector<int>{10, 20}));
    EXPECT_TRUE(r2->equals(*w2));
}

TEST(PackedDataObject, FieldsAfterANestedArrayAreComparedAndLongFlatMasksKeepTheirBits)
{
    // 70 ints, an array, 80 ints, the last tracked: the flags before the
    // array are found as the fields come, the rest once the object is done.
    struct Case {
        const char* name;
        std::vector<int> changed; // field numbers of the 150 ints
    };
    const Case cases[] = {
        {"nothing", {}},
        {"before the array", {3}},
        {"after the array", {75}},
        {"both sides and across mask words", {0, 63, 64, 69, 70, 100, 149}},
    };
    // The fields make 151 parameters: ints 0 to 69, the array as parameter 70, and ints 70 to 149
    // as parameters 71 to 150. Ints 1 and 149 are tracked, one on each side of the array.
    auto layout = [](const std::vector<int32_t>& v) -> Fields {
        return [v](PackedData& s) {
            for (int i = 0; i < 70; ++i)
                s.writeInt(v[static_cast<size_t>(i)], 32, i == 1);
            s.beginWriteArray(2);
            s.writeInt(5, 32);
            s.writeInt(6, 32);
            s.endWriteArray();
            for (int i = 70; i < 150; ++i)
                s.writeInt(v[static_cast<size_t>(i)], 32, i == 149);
        };
    };
    std::vector<int32_t> got(150);
    Fields read = [&](PackedData& s) {
        for (int i = 0; i < 70; ++i)
            got[static_cast<size_t>(i)] = s.readInt(32);
        for (int n = s.beginReadArray(); n > 0; --n)
            s.readInt(32);
        s.endReadArray();
        for (int i = 70; i < 150; ++i)
            got[static_cast<size_t>(i)] = s.readInt(32);
    };
    std::vector<int32_t> base(150);
    for (int i = 0; i < 150; ++i)
        base[static_cast<size_t>(i)] = i * 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned w0, w1;
        PackedData first = writeDelta(layout(base), nullptr, false, w0);
        Owned r0 = readDelta(first, read, nullptr, false);
        // A changed int i becomes -1 - i, which is negative and so never equals its base value i *
        // 3.
        std::vector<int32_t> next = base;
        for (int i : c.changed)
            next[static_cast<size_t>(i)] = -1 - i;
        PackedData second = writeDelta(layout(next), w0.get(), false, w1);

        // The expected message: the flat mask as a plain bit array, then the changed values.
        BitArray mask(151, false);
        for (int i : c.changed)
            mask[static_cast<size_t>(i < 70 ? i : i + 1)] = true;
        PackedData expected;
        expected.packed = true;
        // The message opens with one flag for whether anything changed. When it is 0, no mask and
        // no values follow, as in the case called nothing.
        expected.writeBool(!c.changed.empty());
        if (!c.changed.empty())
            expected.writeBoolArray(mask);
        for (int i : c.changed)
            expected.writeInt(-1 - i, 32);
        EXPECT_EQ(std::string(second.getData(), second.getSize()), std::string(expected.getData(), expected.getSize()));
        EXPECT_EQ(w1->countChanged(), static_cast<int>(c.changed.size()));
        EXPECT_EQ(w1->getChangeFlags(), mask);

        Owned r1 = readDelta(second, read, r0.get(), false);
        EXPECT_EQ(got, next);
        EXPECT_TRUE(second.isReadWhole());
        EXPECT_TRUE(r1->equals(*w1));
    }
    {
        // Tracked fields on both sides changed in message 1 go out again until it is acknowledged.
        Owned w0, w1, w2, w3;
        // Only the recorded objects matter in this block; the streams are dropped.
        writeDelta(layout(base), nullptr, false, w0, 0, -1);
        std::vector<int32_t> next = base;
        next[1] = 1000;
        next[149] = 2000;
        writeDelta(layout(next), w0.get(), false, w1, 1, 0);
        writeDelta(layout(next), w1.get(), false, w2, 2, 0);
        // Message 2 writes the values of message 1 again, so the comparison with w1 finds no
        // difference. Both fields still go out because they changed in message 1 and only message
        // 0 is acknowledged. Message 3 acknowledges message 1, and the count falls to 0.
        EXPECT_EQ(w2->countChanged(), 2);
        EXPECT_TRUE(w2->hasParmChanged(1));
        // Int 149 is parameter 150, since the array in front of it takes one position.
        EXPECT_TRUE(w2->hasParmChanged(150));
        writeDelta(layout(next), w2.get(), false, w3, 3, 1);
        EXPECT_EQ(w3->countChanged(), 0);
    }
}

TEST(PackedDataObject, StringArrayLengthShiftsLaterStringsButNotTheirComparison)
{
    auto layout = [](Array<String> a, String tail) -> Fields {
        return [=](PackedData& s) {
            s.writeStringArray(a);
            s.writeString(tail);
        };
    };
    Array<String> a;
    String tail;
    Fields read = [&](PackedData& s) {
        s.readStringArray(a);
        tail = s.readString();
    };
    Owned w0, w1, r0, r1;
    // The tail is the third string of the first message and the fourth of the second. It has to be
    // compared with the old tail, by parameter, and not with whatever string stood at the same
    // running number.
    PackedData m0 = writeDelta(layout({"a", "b"}, "x"), nullptr, true, w0);
    r0 = readDelta(m0, read, nullptr, true);
    PackedData m1 = writeDelta(layout({"a", "b", "c"}, "x"), w0.get(), true, w1);
    EXPECT_TRUE(w1->hasParmChanged(0));
    EXPECT_FALSE(w1->hasParmChanged(1));
    r1 = readDelta(m1, read, r0.get(), true);
    EXPECT_EQ(a, (Array<String>{"a", "b", "c"}));
    EXPECT_EQ(tail, "x");
}

TEST(PackedDataObject, DirectFieldsGoAheadOfTheMask)
{
    for (bool packed : {true, false}) {
        Owned w0;
        PackedData s;
        s.packed = packed;
        s.startObject(nullptr, true);
        // A field written while direct is on goes straight into the stream and is not recorded as
        // a parameter. It lands ahead of the mask, because the mask and the recorded values are
        // only written by finishObject.
        s.setDirect(true);
        s.writeInt(1234, 16);
        s.setDirect(false);
        s.writeInt(77, 32);
        EXPECT_TRUE(s.objectHasChanges());
        s.finishObject(true);
        w0.reset(s.releaseObject());
        s.rewind();
        // Read before object reading starts, in the order the bytes lie. Taken inside object mode
        // it would be looked for among the parameters, of which this object has just one, the 77.
        EXPECT_EQ(s.readInt(16), 1234);
        int v = 0;
        Owned r = readDelta(
            s, [&](PackedData& d) { v = d.readInt(32); }, nullptr, true);
        EXPECT_EQ(v, 77);
        EXPECT_TRUE(s.isReadWhole());
    }
}

#ifndef NDEBUG
TEST(PackedDataObjectDeathTest, TreeMaskWriterWithADifferentParameterCountAsserts)
{
    // In this style googletest starts the test program afresh for the statement expected to die,
    // instead of going on in a forked copy of the running process. The test exists only in builds
    // without NDEBUG, since that macro compiles assertions out.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Owned w0, w1;
    writeDelta(fiveInts({1, 2, 3, 4, 5}), nullptr, true, w0);
    // The previous object has five parameters and the new one six. The tree's shape follows from
    // the count, so a reader holding the five-parameter object would take the bits for a different
    // tree.
    EXPECT_DEATH(writeDelta(
                     [](PackedData& s) {
                         for (int i = 0; i < 6; ++i)
                             s.writeInt(i, 32);
                     },
                     w0.get(), true, w1),
                 "parameter count");
}
#endif

TEST(PackedDataObject, HostileCountsFailTheRead)
{
    // Writes a root flat mask with one changed parameter, then what follows.
    auto rootWithOneChange = [](PackedData& s) {
        s.writeBool(true);
        s.writeBoolArray(BitArray{true});
    };
    ReportCapture capture;
    {
        // A flat mask whose count the data cannot hold.
        PackedData s;
        s.packed = true;
        s.writeBool(true);
        s.writeCount(1 << 30);
        s.rewind();
        s.startObjectRead(nullptr, false);
        // The mask is read as soon as the object is started, so the stream is already bad here,
        // before a field has been asked for, and no change flag is set.
        EXPECT_TRUE(s.isBad());
        EXPECT_EQ(s.getObject()->getChangeFlags().count(), 0);
        s.clearObjectMode();
    }
    for (int count : {1000, 1 << 30}) {
        // An array of all-zero elements with nothing backing it: only a budget bounds it.
        PackedData s;
        s.packed = true;
        rootWithOneChange(s);
        // These lines build the array by hand: one changed outer parameter, its count, then the
        // flag of the container. With that flag 0 the elements cost no bits at all, so the length
        // of the stream says nothing about how many there may be.
        s.writeInt(count, 32);
        s.writeBool(false); // the container: nothing changed
        s.rewind();
        s.startObjectRead(nullptr, false);
        int n = s.beginReadArray();
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(s.readInt(32), 0);
        s.endReadArray();
        s.clearObjectMode();
        // A count within the budget gives that many zeros and a good stream. One beyond it gives 0
        // elements and a bad stream, so a loop over the result does not run.
        bool fits = count <= PackedData::kUnbackedElementBudget;
        EXPECT_EQ(n, fits ? count : 0);
        EXPECT_EQ(s.isBad(), !fits);
    }
    {
        // With a previous container of three elements, a count of 50 and nothing changed cannot be.
        Owned w0;
        PackedData m0 = writeDelta(
            [](PackedData& s) {
                s.beginWriteArray(3);
                for (int i = 1; i <= 3; ++i)
                    s.writeInt(i, 32);
                s.endWriteArray();
            },
            nullptr, false, w0);
        PackedData s;
        s.packed = true;
        rootWithOneChange(s);
        s.writeInt(50, 32);
        s.writeBool(false);
        s.rewind();
        s.startObjectRead(w0.get(), false);
        // The count is refused before any element is handed out: the result is 0, not the 3
        // elements the previous container could supply.
        EXPECT_EQ(s.beginReadArray(), 0);
        EXPECT_TRUE(s.isBad());
        s.clearObjectMode();
    }
    {
        // A caller's own count in object mode is held to the parameters the stream can give.
        PackedData s;
        s.packed = true;
        s.writeBool(true);
        s.writeBoolArray(BitArray{true, true, true});
        s.writeInt(2, 32);
        s.writeInt(4, 32);
        s.writeInt(5, 32);
        s.rewind();
        s.startObjectRead(nullptr, false);
        // Three parameters were announced: this count and two values. Once the count 2 is read,
        // two parameters are left, so 2 passes and 3 does not. The two constants give the least an
        // element could cost in each encoding.
        int n = s.readInt(32);
        EXPECT_TRUE(s.checkReadCount(n, PackedData::kMinIntBits, PackedData::kMinIntBytes));
        EXPECT_FALSE(s.checkReadCount(n + 1, PackedData::kMinIntBits, PackedData::kMinIntBytes));
        s.clearObjectMode();
    }
    {
        // A tree mask for an object without parameters is a single 0 bit; a 1 is damage.
        Owned empty;
        writeDelta([](PackedData&) {}, nullptr, true, empty);
        PackedData s;
        s.packed = true;
        s.writeBool(true);
        s.rewind();
        s.startObjectRead(empty.get(), true);
        EXPECT_TRUE(s.isBad());
        s.clearObjectMode();
    }
}

// ---------------------------------------------------------------- randomised round trips

namespace {

// The order matters: kObject and kArray must stay behind the plain kinds and directly before
// kKindCount. randomSchema draws below kObject to get plain kinds only, and below kKindCount to
// allow nesting.
enum NodeKind { kInt, kUInt, kFloat, kDouble, kBool, kString, kStrings, kInts, kBits, kObject, kArray, kKindCount };

// One field of a random schema. The bits count only for the two integer kinds, and children is
// filled only for objects and arrays.
struct Node {
    NodeKind kind = kInt;
    int bits = 32;
    bool tracked = false;
    std::vector<Node> children; // object fields, or one array element's fields
};

// The value of one field of any kind, of which the schema says which members count. Signed and
// unsigned ints share i, and present serves both as the value of a bool and as the presence of an
// object.
struct Value {
    int64_t i = 0;
    float f = 0;
    double d = 0;
    String s;
    Array<String> strings;
    Array<int32_t> ints;
    BitArray bits;
    bool present = false;
    std::vector<std::vector<Value>> elements; // object: one; array: one per element
};

// Makes one to six fields. Each level of nesting lowers the depth by one, and at depth 0 only
// plain kinds are drawn, which ends the recursion.
std::vector<Node> randomSchema(std::mt19937& rng, int depth)
{
    std::vector<Node> nodes(1 + rng() % 6);
    for (Node& n : nodes) {
        n.kind = static_cast<NodeKind>(rng() % (depth > 0 ? kKindCount : kObject));
        n.bits = 1 + static_cast<int>(rng() % 32);
        n.tracked = rng() % 2;
        if (n.kind == kObject || n.kind == kArray)
            n.children = randomSchema(rng, depth - 1);
    }
    return nodes;
}

// At most three letters out of three, so that equal texts and empty ones turn up often by chance.
String randomText(std::mt19937& rng)
{
    String t;
    for (int k = static_cast<int>(rng() % 4); k > 0; --k)
        t.push_back(static_cast<char>('a' + rng() % 3));
    return t;
}

// Gives each field a new value with the probability in change and leaves the others as they were.
// Callers therefore pass the same values from message to message: what is left alone here is what
// a delta must not send. A new value may also come out equal to the old one.
void randomise(std::mt19937& rng, const std::vector<Node>& nodes, std::vector<Value>& values, double change)
{
    std::uniform_real_distribution<double> u(0, 1);
    values.resize(nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
        const Node& n = nodes[k];
        Value& v = values[k];
        bool mutate = u(rng) < change;
        switch (n.kind) {
        case kInt:
            if (mutate) {
                // For 4 bits half is 8, and the result runs from -8 to 7. At 32 bits the range is
                // 2^32, which is why the arithmetic is done in 64 bits.
                int64_t half = int64_t{1} << (n.bits - 1);
                v.i = static_cast<int64_t>(rng() % (2 * half)) - half;
            }
            break;
        case kUInt:
            // The mask for n bits is 2^n - 1. The shift is made in 64 bits because n may be 32,
            // where a 32-bit shift would be undefined.
            if (mutate)
                v.i = static_cast<int64_t>(rng() & static_cast<uint32_t>((uint64_t{1} << n.bits) - 1));
            break;
        case kFloat:
            // About a third of the new floats are NaN, which does not compare equal even to itself
            // and so tries both the change detection and the comparison of objects.
            if (mutate)
                v.f = (rng() % 3 == 0) ? std::nanf("") : static_cast<float>(static_cast<int>(rng() % 200) - 100) / 4.0f;
            break;
        case kDouble:
            if (mutate)
                v.d = static_cast<double>(rng() % 50) / 3.0;
            break;
        case kBool:
            if (mutate)
                v.present = rng() % 2;
            break;
        case kString:
            if (mutate)
                v.s = randomText(rng);
            break;
        case kStrings:
            if (mutate) {
                v.strings.resize(rng() % 4);
                for (String& t : v.strings)
                    t = randomText(rng);
            }
            break;
        case kInts:
            if (mutate) {
                v.ints.resize(rng() % 4);
                for (int32_t& x : v.ints)
                    x = static_cast<int32_t>(rng() % 5) - 2;
            }
            break;
        case kBits:
            if (mutate) {
                v.bits.resize(rng() % 5);
                for (size_t b = 0; b < v.bits.size(); ++b)
                    v.bits[b] = rng() % 2;
            }
            break;
        case kObject:
            if (mutate)
                v.present = rng() % 3 != 0;
            // The fields of an object are kept and varied even while it is absent, so it can come
            // back with other contents than it had when it went.
            v.elements.resize(1);
            randomise(rng, n.children, v.elements[0], change);
            break;
        case kArray:
            if (mutate)
                v.elements.resize(rng() % 4);
            // Elements that survive a resize keep their values and change with the given
            // probability; added ones start out from the defaults in Value.
            for (auto& e : v.elements)
                randomise(rng, n.children, e, change);
            break;
        default: break;
        }
    }
}

// Writes the fields in schema order with one call each. This is the plain way to which the quicker
// ways are compared, and expectValues has to mirror its calls exactly.
void writeValues(PackedData& s, const std::vector<Node>& nodes, const std::vector<Value>& values)
{
    for (size_t k = 0; k < nodes.size(); ++k) {
        const Node& n = nodes[k];
        const Value& v = values[k];
        switch (n.kind) {
        case kInt: s.writeInt(static_cast<int32_t>(v.i), n.bits, n.tracked); break;
        case kUInt: s.writeUInt(static_cast<uint32_t>(v.i), n.bits, n.tracked); break;
        case kFloat: s.writeFloat(v.f, n.tracked); break;
        case kDouble: s.writeDouble(v.d, n.tracked); break;
        case kBool: s.writeBool(v.present, n.tracked); break;
        case kString: s.writeString(v.s, n.tracked); break;
        case kStrings: s.writeStringArray(v.strings, n.tracked); break;
        case kInts: s.writeIntArray(v.ints, n.tracked); break;
        case kBits: s.writeBoolArray(v.bits, n.tracked); break;
        case kObject:
            s.beginWriteObject(v.present);
            // An absent object has no fields in the stream, only its opening and closing calls.
            if (v.present)
                writeValues(s, n.children, v.elements[0]);
            s.endWriteObject();
            break;
        case kArray:
            s.beginWriteArray(static_cast<int>(v.elements.size()));
            for (const auto& e : v.elements)
                writeValues(s, n.children, e);
            s.endWriteArray();
            break;
        default: break;
        }
    }
}

void expectValues(PackedData& s, const std::vector<Node>& nodes, const std::vector<Value>& values)
{
    for (size_t k = 0; k < nodes.size(); ++k) {
        const Node& n = nodes[k];
        const Value& v = values[k];
        SCOPED_TRACE(testing::Message() << "field " << k << " kind " << n.kind);
        switch (n.kind) {
        case kInt: {
            int32_t got = s.readInt(n.bits);
            EXPECT_EQ(got, static_cast<int32_t>(v.i));
            break;
        }
        case kUInt: EXPECT_EQ(s.readUInt(n.bits), static_cast<uint32_t>(v.i)); break;
        case kFloat: {
            float got = s.readFloat();
            // NaN is accepted for NaN by hand, since == would call a correct result wrong.
            EXPECT_TRUE(got == v.f || (std::isnan(got) && std::isnan(v.f))) << got << " " << v.f;
            break;
        }
        case kDouble: EXPECT_EQ(s.readDouble(), v.d); break;
        case kBool: EXPECT_EQ(s.readBool(), v.present); break;
        case kString: EXPECT_EQ(s.readString(), v.s); break;
        case kStrings: {
            // Filled beforehand, so that an empty array in the stream has to clear it to pass.
            Array<String> a{"junk"};
            s.readStringArray(a);
            EXPECT_EQ(a, v.strings);
            break;
        }
        case kInts: {
            Array<int32_t> a{99};
            s.readIntArray(a);
            EXPECT_EQ(a, v.ints);
            break;
        }
        case kBits: {
            BitArray a; // without a previous value the caller's array stays as it was
            s.readBoolArray(a, true);
            EXPECT_EQ(a, v.bits);
            break;
        }
        case kObject: {
            bool present = s.beginReadObject();
            EXPECT_EQ(present, v.present);
            // When only one side has the object, the mismatch above has been reported and there
            // are no matching fields to go through.
            if (present && v.present)
                expectValues(s, n.children, v.elements[0]);
            s.endReadObject();
            break;
        }
        case kArray: {
            int count = s.beginReadArray();
            EXPECT_EQ(count, static_cast<int>(v.elements.size()));
            // Bounded by both counts: a wrong count read from the stream must not index past the
            // expected elements.
            for (int e = 0; e < count && e < static_cast<int>(v.elements.size()); ++e)
                expectValues(s, n.children, v.elements[static_cast<size_t>(e)]);
            s.endReadArray();
            break;
        }
        default: break;
        }
    }
}

} // namespace

TEST(PackedDataObject, RandomWriterAndReaderRoundTripsAgainstSeveralPreviousObjects)
{
    std::mt19937 rng(77);
    for (int schemaRound = 0; schemaRound < 60; ++schemaRound) {
        std::vector<Node> schema = randomSchema(rng, 2);
        // Packed changes every round and the flat mask comes every third, so six rounds in a row
        // cover all four combinations of encoding and mask form.
        bool packed = schemaRound % 2 == 0;
        bool tree = schemaRound % 3 != 0;
        std::vector<Owned> writers, readers;
        std::vector<Value> values;
        int acknowledged = -1;
        for (int message = 0; message < 12; ++message) {
            SCOPED_TRACE(testing::Message() << "schema " << schemaRound << " message " << message);
            randomise(rng, schema, values, message == 0 ? 1.0 : 0.2);
            // The previous object: none, or one of the last three messages.
            int back = static_cast<int>(rng() % 4);
            // With back at 2, message 5 stands on message 3. A back of 0, or one reaching before
            // the first message, means no previous object. Writer and reader take the same index,
            // each from its own list, because a delta is only readable against the equal of what
            // it was made from.
            int prevIndex = (back == 0 || message - back < 0) ? -1 : message - back;
            PackedDataObject* wp = prevIndex < 0 ? nullptr : writers[static_cast<size_t>(prevIndex)].get();
            PackedDataObject* rp = prevIndex < 0 ? nullptr : readers[static_cast<size_t>(prevIndex)].get();
            if (rng() % 2)
                acknowledged = std::max(acknowledged, message - 1 - static_cast<int>(rng() % 3));

            Owned w;
            PackedData s = writeDelta([&](PackedData& d) { writeValues(d, schema, values); }, wp, tree, w, message,
                                      acknowledged, packed);
            Owned r = readDelta(
                s, [&](PackedData& d) { expectValues(d, schema, values); }, rp, tree);
            EXPECT_FALSE(s.isBad());
            EXPECT_TRUE(s.isReadWhole());
            EXPECT_TRUE(r->equals(*w));
            writers.push_back(std::move(w));
            readers.push_back(std::move(r));
        }
    }
}

// The bits of a finished object's delta against a base are those of writing its
// fields again against that base, for any base: one of an earlier message (its
// tracked fields changed at various sequences), none, or one of another layout.
TEST(PackedDataObject, AFinishedObjectsDeltaIsTheBitsOfWritingItsFieldsAgain)
{
    std::mt19937 rng(91);
    // Finished objects of earlier schemas, used below as bases whose fields do not fit the object
    // at hand.
    std::vector<Owned> strangers;
    for (int schemaRound = 0; schemaRound < 80; ++schemaRound) {
        std::vector<Node> schema = randomSchema(rng, 2);
        const bool packed = schemaRound % 4 != 0;
        std::vector<Owned> objects;
        // The values of each message are copied, so that the fields of any finished object can be
        // written again later on.
        std::vector<std::vector<Value>> written;
        std::vector<Value> values;
        int acknowledged = -1;
        for (int message = 0; message < 10; ++message) {
            randomise(rng, schema, values, message == 0 ? 1.0 : 0.25);
            const int back = static_cast<int>(rng() % 3);
            PackedDataObject* previous =
                back == 0 || message - back < 0 ? nullptr : objects[static_cast<size_t>(message - back)].get();
            if (rng() % 2)
                acknowledged = std::max(acknowledged, message - 1 - static_cast<int>(rng() % 3));
            Owned o;
            writeDelta([&](PackedData& d) { writeValues(d, schema, values); }, previous, rng() % 2, o, message,
                       acknowledged, packed);
            objects.push_back(std::move(o));
            written.push_back(values);
        }
        for (int pair = 0; pair < 30; ++pair) {
            const size_t now = rng() % objects.size();
            // Pick 0 gives no base and pick 1 a stranger, if there is one yet. Otherwise the base
            // is any object of this schema, which may be the object itself or one written after
            // it.
            const int pick = static_cast<int>(rng() % 5);
            const bool stranger = pick == 1 && !strangers.empty();
            const PackedDataObject* base = pick == 0  ? nullptr
                                           : stranger ? strangers[rng() % strangers.size()].get()
                                                      : objects[rng() % objects.size()].get();
            // Sequences 10 to 13 lie above the message numbers 0 to 9 under which the objects were
            // made. The acknowledgement runs from -1 to 10, from none of the recorded changes
            // acknowledged to all of them.
            const int sequence = 10 + static_cast<int>(rng() % 4);
            const int ack = static_cast<int>(rng() % 12) - 1;
            // A tree mask stands only on an object of the same fields: its reader sizes the tree by it.
            const bool tree = rng() % 2 && !stranger;
            SCOPED_TRACE(testing::Message() << "schema " << schemaRound << " object " << now << " base " << pick
                                            << " tree " << tree << " ack " << ack);
            Owned again;
            // The reference: the same values written anew, field by field, against the same base.
            // The cast is needed because startObject takes a pointer to a non-const object, while
            // writeDeltaAgainst accepts a const one.
            PackedData expected = writeDelta([&](PackedData& d) { writeValues(d, schema, written[now]); },
                                             const_cast<PackedDataObject*>(base), tree, again, sequence, ack, packed);
            PackedData got;
            got.packed = packed;
            objects[now]->writeDeltaAgainst(base, tree, sequence, ack, got);
            // The bit count is compared as well as the bytes, since the last byte may be only
            // partly used and equal bytes could then hide a different end.
            ASSERT_EQ(got.getBitCount(), expected.getBitCount());
            ASSERT_EQ(std::vector<char>(got.getData(), got.getData() + got.getSize()),
                      std::vector<char>(expected.getData(), expected.getData() + expected.getSize()));
            // Whether there is a delta is decided from the freshly written object, so
            // hasDeltaAgainst is held to a result it had no part in.
            const bool changed = again->countChanged() > 0;
            EXPECT_EQ(objects[now]->hasDeltaAgainst(base, tree, sequence, ack), changed);
            // With a head: the head and the delta, or nothing at all.
            PackedData head, headed, reference;
            head.packed = headed.packed = reference.packed = packed;
            head.writeInt(pair, 12);
            reference.writeInt(pair, 12);
            reference.append(expected);
            EXPECT_EQ(objects[now]->writeChangedDeltaAgainst(base, tree, sequence, ack, head, headed), changed);
            if (changed)
                EXPECT_EQ(std::vector<char>(headed.getData(), headed.getData() + headed.getSize()),
                          std::vector<char>(reference.getData(), reference.getData() + reference.getSize()));
            else
                EXPECT_EQ(headed.getBitCount(), 0);
        }
        // Nested objects always stand on theirs with a tree mask, which needs
        // the same fields: a stranger has none, so that only the whole differs.
        if (std::none_of(schema.begin(), schema.end(),
                         [](const Node& n) { return n.kind == kObject || n.kind == kArray; }))
            strangers.push_back(std::move(objects.back()));
    }
}

// ---------------------------------------------------------------- layouts

namespace {

// The kinds whose value fits a single 32-bit word, which is the form in which a layout takes its
// fields.
bool isLayoutKind(NodeKind k) { return k == kInt || k == kUInt || k == kFloat || k == kBool; }

// Runs of ints, floats and bools of a schema taken as layouts: keyed by the
// first node of the run, with the run's length.
using Runs = std::map<const Node*, std::pair<std::shared_ptr<PackedLayout>, size_t>>;

// The keys are addresses of nodes inside the schema, so the schema must not be copied, moved or
// resized while the runs are in use.
void findRuns(const std::vector<Node>& nodes, Runs& runs, std::mt19937& rng)
{
    for (size_t k = 0; k < nodes.size();) {
        if (!isLayoutKind(nodes[k].kind)) {
            // Plain kinds such as strings have no children, so this call does something only for
            // objects and arrays.
            findRuns(nodes[k].children, runs, rng);
            ++k;
            continue;
        }
        size_t end = k;
        while (end < nodes.size() && isLayoutKind(nodes[end].kind))
            ++end;
        // Some of the run, from a random start: single calls may stand around a layout.
        const size_t from = k + rng() % (end - k);
        std::vector<PackedField> fields;
        for (size_t j = from; j < end; ++j) {
            const Node& n = nodes[j];
            switch (n.kind) {
            case kInt: fields.push_back(packedInt(n.bits, n.tracked)); break;
            case kUInt: fields.push_back(packedUInt(n.bits, n.tracked)); break;
            case kFloat: fields.push_back(packedFloat(n.tracked)); break;
            default: fields.push_back(packedBool(n.tracked)); break;
            }
        }
        // Stored under the node where the layout starts, not where the stretch does. The writer
        // and the reader meet the single fields first and find the run when they get to this node.
        runs[&nodes[from]] = {std::make_shared<PackedLayout>(fields), end - from};
        k = end;
    }
}

// A narrow signed int goes in sign-extended, so -3 becomes 0xFFFFFFFD whatever its width. Floats
// keep their bit pattern and are not converted to a number.
uint32_t wordOf(const Node& n, const Value& v)
{
    switch (n.kind) {
    case kInt:
    case kUInt: return static_cast<uint32_t>(v.i);
    case kFloat: return std::bit_cast<uint32_t>(v.f);
    default: return v.present ? 1u : 0u;
    }
}

// As writeValues, each run in one call.
void writeWithRuns(PackedData& s, const std::vector<Node>& nodes, const std::vector<Value>& values, const Runs& runs)
{
    for (size_t k = 0; k < nodes.size(); ++k) {
        const Node& n = nodes[k];
        const Value& v = values[k];
        if (auto run = runs.find(&n); run != runs.end()) {
            std::vector<uint32_t> words;
            for (size_t j = 0; j < run->second.second; ++j)
                words.push_back(wordOf(nodes[k + j], values[k + j]));
            s.writeFields(*run->second.first, words.data());
            // One less than the length, because the loop adds the last step: a run of three at k =
            // 4 sets k to 6, and the loop goes on at 7.
            k += run->second.second - 1;
            continue;
        }
        switch (n.kind) {
        case kObject:
            s.beginWriteObject(v.present);
            if (v.present)
                writeWithRuns(s, n.children, v.elements[0], runs);
            s.endWriteObject();
            break;
        case kArray:
            s.beginWriteArray(static_cast<int>(v.elements.size()));
            for (const auto& e : v.elements)
                writeWithRuns(s, n.children, e, runs);
            s.endWriteArray();
            break;
        // A single field goes through writeValues as a schema of one. The node is a copy with
        // another address, which does no harm there, as writeValues looks up no runs.
        default: writeValues(s, std::vector<Node>{n}, std::vector<Value>{v}); break;
        }
    }
}

// As expectValues, each run in one call: the words are the values written.
void expectWithRuns(PackedData& s, const std::vector<Node>& nodes, const std::vector<Value>& values, const Runs& runs)
{
    for (size_t k = 0; k < nodes.size(); ++k) {
        const Node& n = nodes[k];
        const Value& v = values[k];
        if (auto run = runs.find(&n); run != runs.end()) {
            // Prefilled with a pattern, so that a word which readFields leaves untouched is likely
            // to fail the comparison.
            std::vector<uint32_t> words(run->second.second, 0xDEADBEEFu);
            s.readFields(*run->second.first, words.data());
            for (size_t j = 0; j < words.size(); ++j) {
                const Node& f = nodes[k + j];
                const Value& want = values[k + j];
                SCOPED_TRACE(testing::Message() << "run field " << j << " kind " << f.kind);
                if (f.kind == kFloat) {
                    const float got = std::bit_cast<float>(words[j]);
                    EXPECT_TRUE(got == want.f || (std::isnan(got) && std::isnan(want.f))) << got << " " << want.f;
                } else if (f.kind == kInt && f.bits < 32) {
                    EXPECT_EQ(static_cast<int32_t>(words[j]), static_cast<int32_t>(want.i));
                } else {
                    EXPECT_EQ(words[j], wordOf(f, want));
                }
            }
            k += run->second.second - 1;
            continue;
        }
        switch (n.kind) {
        case kObject: {
            const bool present = s.beginReadObject();
            EXPECT_EQ(present, v.present);
            if (present && v.present)
                expectWithRuns(s, n.children, v.elements[0], runs);
            s.endReadObject();
            break;
        }
        case kArray: {
            const int count = s.beginReadArray();
            EXPECT_EQ(count, static_cast<int>(v.elements.size()));
            for (int e = 0; e < count && e < static_cast<int>(v.elements.size()); ++e)
                expectWithRuns(s, n.children, v.elements[static_cast<size_t>(e)], runs);
            s.endReadArray();
            break;
        }
        default: expectValues(s, std::vector<Node>{n}, std::vector<Value>{v}); break;
        }
    }
}

std::vector<char> bytesOf(const PackedData& s) { return std::vector<char>(s.getData(), s.getData() + s.getSize()); }

} // namespace

// A layout's fields in one call write, record and read what the same fields in
// single calls do: in both plain encodings, and as deltas against previous
// objects of either kind, nested in objects and arrays, tracked or not.
TEST(PackedLayout, FieldsInOneCallAreTheSingleCallsBitForBit)
{
    std::mt19937 rng(58);
    for (int schemaRound = 0; schemaRound < 80; ++schemaRound) {
        const std::vector<Node> schema = randomSchema(rng, 2);
        Runs runs;
        findRuns(schema, runs, rng);
        const bool packed = schemaRound % 3 != 0;
        std::vector<Value> values;
        randomise(rng, schema, values, 1.0);
        {
            SCOPED_TRACE(testing::Message() << "schema " << schemaRound << " without objects");
            PackedData single, fields;
            // No object is started here, so the fields go into the stream as they come, without a
            // mask or a comparison.
            single.packed = fields.packed = packed;
            writeValues(single, schema, values);
            writeWithRuns(fields, schema, values, runs);
            ASSERT_EQ(bytesOf(fields), bytesOf(single));
            ASSERT_EQ(fields.getBitCount(), single.getBitCount());
            fields.rewind();
            expectWithRuns(fields, schema, values, runs);
            EXPECT_TRUE(fields.isReadWhole());
        }
        // Four chains run side by side: the single-call writer, the layout writer, and a reader
        // for each. At message m each list holds m objects, so one index finds the matching
        // previous object in any of them.
        std::vector<Owned> singles, layouts, singleReaders, layoutReaders;
        int acknowledged = -1;
        for (int message = 0; message < 10; ++message) {
            SCOPED_TRACE(testing::Message() << "schema " << schemaRound << " message " << message);
            randomise(rng, schema, values, message == 0 ? 1.0 : 0.3);
            const int back = static_cast<int>(rng() % 4);
            const int prev = back == 0 || message - back < 0 ? -1 : message - back;
            auto at = [&](std::vector<Owned>& v) { return prev < 0 ? nullptr : v[static_cast<size_t>(prev)].get(); };
            if (rng() % 2)
                acknowledged = std::max(acknowledged, message - 1 - static_cast<int>(rng() % 3));
            // The layout writer's previous object is sometimes the single writer's: the same fields.
            PackedDataObject* layoutPrevious = rng() % 3 == 0 ? at(singles) : at(layouts);
            const bool tree = rng() % 2;
            Owned single, layout;
            PackedData a = writeDelta([&](PackedData& d) { writeValues(d, schema, values); }, at(singles), tree, single,
                                      message, acknowledged, packed);
            PackedData b = writeDelta([&](PackedData& d) { writeWithRuns(d, schema, values, runs); }, layoutPrevious,
                                      tree, layout, message, acknowledged, packed);
            ASSERT_EQ(b.getBitCount(), a.getBitCount());
            ASSERT_EQ(bytesOf(b), bytesOf(a));
            EXPECT_TRUE(layout->equals(*single));
            // changedAt is compared on its own because a wrong number could leave the bytes of
            // this message alike and show only later, when an acknowledgement is held against it.
            for (int p = 0; p < single->getParmCount(); ++p)
                EXPECT_EQ(layout->getParm(p).changedAt, single->getParm(p).changedAt) << p;
            Owned singleRead = readDelta(
                a, [&](PackedData& d) { expectValues(d, schema, values); }, at(singleReaders), tree);
            Owned layoutRead = readDelta(
                b, [&](PackedData& d) { expectWithRuns(d, schema, values, runs); }, at(layoutReaders), tree);
            EXPECT_TRUE(b.isReadWhole());
            // Both readers have to stop at the same place, so that whatever follows an object in a
            // stream could be read after either of them.
            EXPECT_EQ(b.getBytePosition(), a.getBytePosition());
            EXPECT_EQ(b.getBitPosition(), a.getBitPosition());
            EXPECT_TRUE(layoutRead->equals(*singleRead));
            singles.push_back(std::move(single));
            layouts.push_back(std::move(layout));
            singleReaders.push_back(std::move(singleRead));
            layoutReaders.push_back(std::move(layoutRead));
        }
    }
}

namespace {

// The field list is kept beside the layout built from it, so that the single-call helpers can walk
// the same fields.
struct LayoutCase {
    std::vector<PackedField> fields;
    std::shared_ptr<PackedLayout> layout;
};

LayoutCase randomLayout(std::mt19937& rng, int n)
{
    LayoutCase c;
    for (int k = 0; k < n; ++k) {
        const bool tracked = rng() % 2;
        switch (rng() % 4) {
        case 0: c.fields.push_back(packedInt(1 + static_cast<int>(rng() % 32), tracked)); break;
        case 1: c.fields.push_back(packedUInt(1 + static_cast<int>(rng() % 32), tracked)); break;
        case 2: c.fields.push_back(packedFloat(tracked)); break;
        default: c.fields.push_back(packedBool(tracked)); break;
        }
    }
    c.layout = std::make_shared<PackedLayout>(c.fields);
    return c;
}

// New values for about a third of the fields: small and wide ints, whole and
// fractional floats, NaN.
void changeWords(std::mt19937& rng, const LayoutCase& c, std::vector<uint32_t>& words, bool all)
{
    // Words that are not drawn keep their value from the message before, which leaves the delta
    // unchanged fields to skip. The flag all is set for the first message, where there is nothing
    // to keep.
    words.resize(c.fields.size());
    for (size_t k = 0; k < words.size(); ++k) {
        if (!all && rng() % 3 != 0)
            continue;
        const PackedField& f = c.fields[k];
        switch (f.type) {
        case kParmInt: {
            uint32_t v =
                rng() % 2 ? static_cast<uint32_t>(static_cast<int>(rng() % 9) - 4) : static_cast<uint32_t>(rng());
            // What the field holds: the low bits, sign-extended for a signed one.
            if (f.bits < 32) {
                // For a signed field of 4 bits, -3 is cut to 0xD; its top bit is set, so the upper
                // bits are filled in and 0xFFFFFFFD results. In 3 bits, 4 turns into -4. The words
                // then equal what a reader returns. Width 32 is left out, as a shift by 32 is
                // undefined.
                v &= (1u << f.bits) - 1u;
                if (f.isSigned && (v >> (f.bits - 1)) & 1u)
                    v |= ~((1u << f.bits) - 1u);
            }
            words[k] = v;
            break;
        }
        case kParmFloat: {
            const int pick = static_cast<int>(rng() % 4);
            const float v = pick == 0   ? std::nanf("")
                            : pick == 1 ? static_cast<float>(static_cast<int>(rng() % 7) - 3)
                            : pick == 2 ? static_cast<float>(rng() % 1000) / 8.0f
                                        : 1e6f * static_cast<float>(rng() % 5);
            words[k] = std::bit_cast<uint32_t>(v);
            break;
        }
        default: words[k] = rng() % 2; break;
        }
    }
}

// The general way for a list of words: each word is turned back into the type of its field and
// written with its own call. writeFieldsObject has to give the same bits.
void writeSingly(PackedData& s, const LayoutCase& c, const std::vector<uint32_t>& words)
{
    for (size_t k = 0; k < words.size(); ++k) {
        const PackedField& f = c.fields[k];
        if (f.type == kParmInt && f.isSigned)
            s.writeInt(static_cast<int32_t>(words[k]), f.bits, f.tracked);
        else if (f.type == kParmInt)
            s.writeUInt(words[k], f.bits, f.tracked);
        else if (f.type == kParmFloat)
            s.writeFloat(std::bit_cast<float>(words[k]), f.tracked);
        else
            s.writeBool(words[k] != 0, f.tracked);
    }
}

// The counterpart of writeSingly. The results are turned into words again, so that they can be
// compared with those of readFieldsObject.
std::vector<uint32_t> readSingly(PackedData& s, const LayoutCase& c)
{
    std::vector<uint32_t> words;
    for (const PackedField& f : c.fields) {
        if (f.type == kParmInt)
            words.push_back(f.isSigned ? static_cast<uint32_t>(s.readInt(f.bits)) : s.readUInt(f.bits));
        else if (f.type == kParmFloat)
            words.push_back(std::bit_cast<uint32_t>(s.readFloat()));
        else
            words.push_back(s.readBool() ? 1u : 0u);
    }
    return words;
}

// The same words: floats compared as values (every NaN alike).
void expectSameWords(const LayoutCase& c, const std::vector<uint32_t>& got, const std::vector<uint32_t>& want)
{
    // On a mismatch this leaves only the helper, not the test that called it, and keeps the loop
    // below from reading past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        if (c.fields[k].type == kParmFloat) {
            const float a = std::bit_cast<float>(got[k]), b = std::bit_cast<float>(want[k]);
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << k << ": " << a << " " << b;
        } else {
            EXPECT_EQ(got[k], want[k]) << k;
        }
    }
}

// Every parameter record alike, and the values.
void expectSameObject(const PackedDataObject& a, const PackedDataObject& b)
{
    ASSERT_EQ(a.getParmCount(), b.getParmCount());
    for (int p = 0; p < a.getParmCount(); ++p) {
        const PackedDataParm &x = a.getParm(p), &y = b.getParm(p);
        EXPECT_EQ(x.type, y.type) << p;
        EXPECT_EQ(x.bits, y.bits) << p;
        EXPECT_EQ(x.isSigned, y.isSigned) << p;
        EXPECT_EQ(x.tracked, y.tracked) << p;
        EXPECT_EQ(x.index, y.index) << p;
        EXPECT_EQ(x.changedAt, y.changedAt) << p;
    }
    EXPECT_TRUE(a.equals(b));
}

} // namespace

// A whole object of a layout, written and read in one call, is the object of
// the single calls bit for bit: against no previous object, one of the same
// kind, one made the general way and one of other fields; in both encodings;
// and a damaged stream reads as it would the general way.
TEST(PackedLayout, AWholeObjectOfALayoutIsTheSingleCallsObject)
{
    std::mt19937 rng(5858);
    Owned stranger;
    for (int round = 0; round < 120; ++round) {
        // Every tenth round has 65 to 70 fields, so that the change flags no longer fit into 64
        // bits; the others have 1 to 40.
        const int n = round % 10 == 0 ? 65 + static_cast<int>(rng() % 6) : 1 + static_cast<int>(rng() % 40);
        const LayoutCase c = randomLayout(rng, n);
        const bool packed = round % 5 != 0;
        std::vector<uint32_t> words;
        std::vector<Owned> fastWriters, singleWriters, fastReaders, singleReaders;
        int acknowledged = -1;
        for (int message = 0; message < 10; ++message) {
            SCOPED_TRACE(testing::Message() << "round " << round << " fields " << n << " message " << message);
            changeWords(rng, c, words, message == 0);
            if (rng() % 2)
                acknowledged = std::max(acknowledged, message - 1 - static_cast<int>(rng() % 3));
            const int back = static_cast<int>(rng() % 3);
            const int prev = back == 0 || message - back < 0 ? -1 : message - back;
            // The quick writer's previous object: its own, the general one, or one of other fields.
            const int pick = static_cast<int>(rng() % 6);
            PackedDataObject* singlePrevious = prev < 0 ? nullptr : singleWriters[static_cast<size_t>(prev)].get();
            // Pick 0 hands the quick writer an object made by single calls, which must serve as
            // well as one of its own. Pick 1 hands it an object of an earlier round, once there is
            // one.
            PackedDataObject* fastPrevious = prev < 0                ? nullptr
                                             : pick == 0             ? singlePrevious
                                             : pick == 1 && stranger ? stranger.get()
                                                                     : fastWriters[static_cast<size_t>(prev)].get();
            // If the quick writer stands on the stranger, the general one has to do so too, since
            // the bytes can only agree when both compare with the same base.
            const bool strange = stranger && fastPrevious == stranger.get();
            if (strange)
                singlePrevious = stranger.get();
            // A tree mask's reader sizes it by the previous object: one of other fields takes the flat mask.
            const bool tree = !strange && rng() % 2;
            PackedData single, fast;
            single.packed = fast.packed = packed;
            single.setSequence(message);
            fast.setSequence(message);
            single.setAcknowledged(acknowledged);
            fast.setAcknowledged(acknowledged);
            single.startObject(singlePrevious, tree);
            writeSingly(single, c, words);
            single.finishObject(true);
            Owned singleObject(single.releaseObject());
            // One call does the work of startObject, the field writes, finishObject and
            // releaseObject, and the caller owns the result.
            Owned fastObject(fast.writeFieldsObject(*c.layout, words.data(), fastPrevious, tree));
            ASSERT_EQ(fast.getBitCount(), single.getBitCount());
            ASSERT_EQ(bytesOf(fast), bytesOf(single));
            expectSameObject(*fastObject, *singleObject);

            PackedDataObject* singleReadPrevious = prev < 0 ? nullptr : singleReaders[static_cast<size_t>(prev)].get();
            PackedDataObject* fastReadPrevious = prev < 0 ? nullptr : fastReaders[static_cast<size_t>(prev)].get();
            if (strange)
                singleReadPrevious = fastReadPrevious = stranger.get();
            // Read whole, or cut short, or with a bit of the mask flipped: both readers alike.
            const int damage = static_cast<int>(rng() % 4);
            PackedData wire = fast;
            if (damage == 1 && wire.getSize() > 0) {
                PackedData cut;
                cut.packed = packed;
                // Keeps between 0 bytes and one less than the whole, so at least the last byte is
                // missing.
                cut.writeBytes(wire.getData(), static_cast<int>(rng() % static_cast<uint32_t>(wire.getSize())));
                wire = cut;
            } else if (damage == 2 && wire.getBitCount() > 0) {
                // The bit is drawn from the first 24 at most, near the start, where the mask
                // stands. Bit 10, for example, is bit 2 of byte 1.
                const int bit = static_cast<int>(rng() % static_cast<uint32_t>(std::min(wire.getBitCount(), 24)));
                std::vector<char> bytes = bytesOf(wire);
                bytes[static_cast<size_t>(bit / 8)] ^= static_cast<char>(1 << (bit % 8));
                PackedData flipped;
                flipped.packed = packed;
                flipped.writeBytes(bytes.data(), static_cast<int>(bytes.size()));
                wire = flipped;
            }
            // Each reader gets its own copy, so that its position and its bad state are
            // independent of the other's.
            PackedData a = wire, b = wire;
            a.rewind();
            b.rewind();
            a.setQuiet(true);
            b.setQuiet(true);
            a.startObjectRead(singleReadPrevious, tree);
            const std::vector<uint32_t> singleWords = readSingly(a, c);
            a.clearObjectMode();
            Owned singleRead(a.releaseObject());
            std::vector<uint32_t> fastWords(words.size(), 0xA5A5A5A5u);
            Owned fastRead(b.readFieldsObject(*c.layout, fastWords.data(), fastReadPrevious, tree));
            // With damaged input there is no right answer to compare with. The quick reader is
            // held to the general one instead: the same verdict, the same stopping place, the same
            // words and the same object.
            EXPECT_EQ(b.isBad(), a.isBad());
            EXPECT_EQ(b.getBytePosition(), a.getBytePosition());
            EXPECT_EQ(b.getBitPosition(), a.getBitPosition());
            {
                SCOPED_TRACE("the readers alike");
                expectSameWords(c, fastWords, singleWords);
                expectSameObject(*fastRead, *singleRead);
            }
            if (damage == 0) {
                SCOPED_TRACE("the words written");
                expectSameWords(c, fastWords, words);
            }
            if (damage != 0) {
                // The next messages stand on what the whole message gives.
                PackedData whole = fast;
                whole.rewind();
                fastRead.reset(whole.readFieldsObject(*c.layout, fastWords.data(), fastReadPrevious, tree));
                // The one copy serves both readers in turn, and each has to start at the
                // beginning. The objects from the damaged read are replaced here, so that both
                // chains again match what the writers hold.
                whole.rewind();
                whole.startObjectRead(singleReadPrevious, tree);
                readSingly(whole, c);
                whole.clearObjectMode();
                singleRead.reset(whole.releaseObject());
            }
            fastWriters.push_back(std::move(fastObject));
            singleWriters.push_back(std::move(singleObject));
            fastReaders.push_back(std::move(fastRead));
            singleReaders.push_back(std::move(singleRead));
        }
        // The last object of this round is kept for the following ones, whose random layouts are
        // drawn anew. The rest of the round's objects go with their lists.
        stranger = std::move(fastWriters.back());
    }
}

TEST(PackedDataObject, RecycledObjectsAndFollowedLayoutsGiveTheSameBytesAsFreshOnes)
{
    // Messages of one entity: mostly the same calls, now and then one field
    // more, one of another type, or one fewer; tracked and untracked fields.
    std::mt19937 rng(5);
    std::vector<int32_t> ints(6, 0);
    float f = 1.5f;
    Owned freshPrevious, recycledPrevious, freshRead, recycledRead;
    PackedData recycling; // keeps the objects handed back to it
    recycling.packed = true;
    for (int message = 0; message < 40; ++message) {
        SCOPED_TRACE(message);
        // New ints lie between -500 and 499, which fits the 10 signed bits, -512 to 511, in which
        // the first two are written.
        for (int32_t& v : ints)
            if (rng() % 4 == 0)
                v = static_cast<int32_t>(rng() % 1000) - 500;
        if (rng() % 5 == 0)
            f = message % 7 == 0 ? std::nanf("") : static_cast<float>(rng() % 100) / 8.0f;
        // Shapes 0 to 6 write eight fields, 7 writes seven and 8 writes nine. Messages of shape 7,
        // 8 and 0 therefore differ in count from the one before them and take the flat mask, while
        // 1 to 6 may use the tree.
        const int shape = message % 9; // 0..5 the usual layout
        auto fields = [&](PackedData& s) {
            for (size_t i = 0; i < ints.size(); ++i)
                s.writeInt(ints[i], i < 2 ? 10 : 32, i % 2 == 0);
            if (shape == 6)
                s.writeFloat(f, true); // a float where an int stood before
            else
                s.writeInt(7, 32, true);
            if (shape != 7)
                s.writeFloat(f, false);
            if (shape == 8)
                s.writeString("one more", true);
        };
        auto reads = [&](PackedData& s) {
            for (size_t i = 0; i < ints.size(); ++i)
                EXPECT_EQ(s.readInt(i < 2 ? 10 : 32), ints[i]);
            if (shape == 6) {
                const float got = s.readFloat();
                EXPECT_TRUE(got == f || (std::isnan(got) && std::isnan(f)));
            } else {
                EXPECT_EQ(s.readInt(32), 7);
            }
            if (shape != 7) {
                const float got = s.readFloat();
                EXPECT_TRUE(got == f || (std::isnan(got) && std::isnan(f)));
            }
            if (shape == 8) {
                EXPECT_EQ(s.readString(), "one more");
            }
        };
        // The tree mask needs the same count of fields as the previous object.
        const bool tree = shape <= 6 && message % 9 != 0;
        Owned fresh;
        PackedData freshStream = writeDelta(fields, freshPrevious.get(), tree, fresh, message, message - 2);

        // The same steps as in writeDelta, but on one stream that serves all messages. The
        // settings are given again after each clear.
        recycling.clear();
        recycling.packed = true;
        recycling.setSequence(message);
        recycling.setAcknowledged(message - 2);
        recycling.startObject(recycledPrevious.get(), tree);
        fields(recycling);
        recycling.finishObject(true);
        // The old previous object is handed back only after the new one is finished and released,
        // because the new one was being compared with it until then. Returned earlier, it could be
        // taken up again as the object being written. It is detached from its owner first, so that
        // it is not deleted as well.
        PackedDataObject* done = recycledPrevious.release();
        recycledPrevious.reset(recycling.releaseObject());
        recycling.recycleObject(done);
        ASSERT_EQ(std::string(recycling.getData(), recycling.getSize()),
                  std::string(freshStream.getData(), freshStream.getSize()));
        EXPECT_TRUE(recycledPrevious->equals(*fresh));

        recycling.rewind();
        // The same stream reads its own message back, so objects that come from reading are
        // recycled along with those that come from writing.
        recycling.startObjectRead(recycledRead.get(), tree);
        reads(recycling);
        recycling.clearObjectMode();
        done = recycledRead.release();
        recycledRead.reset(recycling.releaseObject());
        recycling.recycleObject(done);
        freshRead = readDelta(freshStream, reads, freshRead.get(), tree);
        EXPECT_TRUE(recycledRead->equals(*freshRead));
        EXPECT_TRUE(recycling.isReadWhole());
        freshPrevious = std::move(fresh);
    }
}

TEST(PackedDataObject, RecordedFieldsAddedToManyStreamsGiveTheBytesOfWritingThemThere)
{
    // Each round the fields are recorded once (against the last round's
    // recording) and added to every client's object; each client also writes
    // them itself. Clients keep their own previous objects, skip rounds and
    // acknowledge at their own pace; some fields follow the recorded ones.
    std::mt19937 rng(41);
    constexpr int kClients = 3;
    for (int schemaRound = 0; schemaRound < 40; ++schemaRound) {
        SCOPED_TRACE(testing::Message() << "schema " << schemaRound);
        std::vector<Node> schema = randomSchema(rng, 2);
        // Made at depth 0, so the fields that follow the recorded ones are plain kinds without
        // nesting.
        std::vector<Node> tail = randomSchema(rng, 0);
        const bool tree = schemaRound % 2 == 0;
        std::vector<Value> values, tailValues;
        Owned earlier;
        std::vector<Owned> direct(kClients), added(kClients);
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            randomise(rng, schema, values, round == 0 ? 1.0 : 0.15);
            randomise(rng, tail, tailValues, round == 0 ? 1.0 : 0.3);
            PackedData recorder;
            recorder.packed = true;
            // The recorder has no previous object and its stream is never used. Only the object
            // with the recorded fields is wanted, which is why object mode is left without
            // finishObject.
            recorder.startObject(nullptr, false);
            writeValues(recorder, schema, values);
            recorder.clearObjectMode();
            Owned recording(recorder.releaseObject());
            // Compares the recording with that of the last round, once for all clients. In the
            // first round earlier is null.
            recording->markRecorded(earlier.get());
            for (int c = 0; c < kClients; ++c) {
                // Client 2 misses rounds 1, 4 and 7, so in round 2 its previous object is from
                // round 0, while the recording was marked against round 1. What changed between
                // recordings is then not enough to tell what this client lacks.
                if (c == 2 && round % 3 == 1)
                    continue;
                SCOPED_TRACE(testing::Message() << "client " << c);
                // The clients lag by one, two and three rounds: in round 5 they acknowledge 4, 3
                // and 2. Tracked changes are thus resent for a different number of messages for
                // each client.
                const int acknowledged = round - 1 - c;
                auto write = [&](PackedData& s, bool recorded) {
                    if (recorded)
                        ASSERT_TRUE(s.writeRecorded(*recording));
                    else
                        writeValues(s, schema, values);
                    writeValues(s, tail, tailValues);
                };
                Owned d, a;
                PackedData ds =
                    writeDelta([&](PackedData& s) { write(s, false); }, direct[c].get(), tree, d, round, acknowledged);
                PackedData as =
                    writeDelta([&](PackedData& s) { write(s, true); }, added[c].get(), tree, a, round, acknowledged);
                ASSERT_EQ(std::string(as.getData(), as.getSize()), std::string(ds.getData(), ds.getSize()));
                EXPECT_TRUE(a->equals(*d));
                // Each way of writing goes on from its own object, so a difference in what was
                // recorded can also show up in the rounds after it.
                direct[c] = std::move(d);
                added[c] = std::move(a);
            }
            // Replaced only after all clients are served, since the recording is read for each of
            // them and becomes the comparison for the next round.
            earlier = std::move(recording);
        }
    }
    // Outside object mode nothing is written.
    PackedData recorder;
    recorder.startObject(nullptr, false);
    recorder.writeInt(5, 32);
    recorder.clearObjectMode();
    PackedData plain;
    // The object still belongs to the recorder, which is only asked for it here. The refusal has
    // to show in the result and leave the stream empty.
    EXPECT_FALSE(plain.writeRecorded(*recorder.getObject()));
    EXPECT_EQ(plain.getSize(), 0);
}
