#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Stats.h"
#include "engine/core/Time.h"
#include "engine/core/Timer.h"
#include "engine/data/PackedData.h"
#include "engine/data/PackedForms.h"
#include "tests/support/ReportCapture.h"

namespace {

PackedData stream(bool packed)
{
    PackedData s;
    s.packed = packed;
    return s;
}

} // namespace

TEST(PackedForms, ValueTypesRoundTripInBothEncodingsWithTheirWidths)
{
    struct Widths {
        bool packed;
        int time, timer, direction, vector2, vector3, position;
    };
    // Packed: short forms for small whole numbers; bytes: four per field.
    const Widths widths[] = {
        {true, 3 * 17 + 33, 1 + 17 + 17 + 33 + 17, 3, 17 + 33, 17 + 33 + 17, 17 + 17 + 33},
        {false, 16 * 8, 20 * 8, 4 * 8, 8 * 8, 12 * 8, 12 * 8},
    };
    for (const Widths& w : widths) {
        SCOPED_TRACE(w.packed ? "packed" : "bytes");
        Time t;
        t.set(3, 4, 5, 6.25f);
        Timer timer;
        timer.setMinMax(2.0f, 5.0f);
        timer.start(3.5f);
        timer.update(1.5f);
        Position p(12, Vector2(100.0f, 2.5f));

        PackedData s = stream(w.packed);
        int before = 0;
        auto width = [&] {
            int n = s.getBitCount() - before;
            before = s.getBitCount();
            return n;
        };
        t.write(s);
        EXPECT_EQ(width(), w.time);
        timer.write(s);
        EXPECT_EQ(width(), w.timer);
        writePackedDirection(s, 6);
        EXPECT_EQ(width(), w.direction);
        writePackedVector2(s, Vector2(-1.0f, 0.5f));
        EXPECT_EQ(width(), w.vector2);
        writePackedVector3(s, Vector3(1.0f, 2.5f, -3.0f));
        EXPECT_EQ(width(), w.vector3);
        writePackedPosition(s, p);
        EXPECT_EQ(width(), w.position);

        s.rewind();
        Time t2;
        t2.read(s);
        EXPECT_EQ(t2, t);
        Timer timer2;
        EXPECT_TRUE(timer2.read(s));
        EXPECT_TRUE(timer2.isActive());
        EXPECT_EQ(timer2.getMinimum(), 2.0f);
        EXPECT_EQ(timer2.getMaximum(), 5.0f);
        EXPECT_EQ(timer2.getDuration(), 3.5f);
        EXPECT_EQ(timer2.getRemaining(), 2.0f);
        EXPECT_FALSE(timer2.isRegistered());
        EXPECT_EQ(readPackedDirection(s), 6);
        EXPECT_EQ(readPackedVector2(s), Vector2(-1.0f, 0.5f));
        EXPECT_EQ(readPackedVector3(s), Vector3(1.0f, 2.5f, -3.0f));
        Position p2 = readPackedPosition(s);
        EXPECT_EQ(p2.level, 12);
        EXPECT_EQ(p2.x, 100.0f);
        EXPECT_EQ(p2.y, 2.5f);
        EXPECT_TRUE(p2.valid);
        EXPECT_TRUE(s.isReadWhole());
    }
}

TEST(PackedForms, StatBlocks)
{
    Stats seven;
    seven.resize(7);
    for (int i = 0; i < 7; ++i)
        seven.set(i, (i + 1) * 1000);
    Stats three;
    three.resize(3);
    three.fill(-5);

    for (bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "bytes");
        PackedData s = stream(packed);
        seven.writeCounted(s);
        three.writeCounted(s);
        seven.write(s);
        s.writeInt(99, 32);
        s.rewind();

        // A stored count of 7 into a block of 5: seven read, five kept.
        Stats five;
        five.resize(5);
        five.fill(1);
        five.readCounted(s);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(five.get(i), (i + 1) * 1000);
        // A stored count of 3: values 3 and 4 keep their contents.
        five.readCounted(s);
        EXPECT_EQ(five.get(2), -5);
        EXPECT_EQ(five.get(3), 4000);
        EXPECT_EQ(five.get(4), 5000);
        // Without a count the caller says how many: 7 read, 5 kept.
        five.read(s, 7);
        EXPECT_EQ(five.get(4), 5000);
        EXPECT_EQ(s.readInt(32), 99);
        EXPECT_TRUE(s.isReadWhole());
    }

    // A stored count the data cannot hold fails before anything is read into the block.
    ReportCapture capture;
    PackedData bad = stream(true);
    bad.writeInt(1 << 24, 32);
    bad.writeInt(8, 32);
    bad.rewind();
    Stats block;
    block.resize(2);
    block.fill(3);
    block.readCounted(bad);
    EXPECT_TRUE(bad.isBad());
    EXPECT_EQ(block.get(0), 3);
    EXPECT_EQ(ReportCapture::lines().count(), 1);
}

TEST(PackedForms, DamagedValuesFailTheirRead)
{
    ReportCapture capture;
    // Only the byte encoding can hold a direction above 7.
    PackedData s = stream(false);
    s.writeUInt(9, 3);
    s.rewind();
    EXPECT_EQ(readPackedDirection(s), 0);
    EXPECT_TRUE(s.isBad());

    // A damaged time still comes out normalised.
    PackedData t = stream(false);
    t.writeInt(0, 32);
    t.writeInt(25, 32);
    t.writeInt(61, 32);
    t.writeFloat(0.0f);
    t.rewind();
    Time time;
    time.read(t);
    EXPECT_EQ(time.days, 1);
    EXPECT_EQ(time.hours, 2);
    EXPECT_EQ(time.minutes, 1);

    // A timer time that is no finite number, in any of the four, fails the read
    // and leaves the timer as it was.
    for (int field = 0; field < 4; ++field) {
        SCOPED_TRACE(field);
        PackedData r = stream(field % 2 == 0);
        r.writeBool(true);
        for (int i = 0; i < 4; ++i)
            r.writeFloat(i == field ? (field < 2 ? NAN : INFINITY) : 1.0f);
        r.rewind();
        Timer timer;
        timer.setMinMax(2.0f, 3.0f);
        EXPECT_FALSE(timer.read(r));
        EXPECT_TRUE(r.isBad());
        EXPECT_FALSE(timer.isActive());
        EXPECT_EQ(timer.getMinimum(), 2.0f);
        EXPECT_EQ(timer.getMaximum(), 3.0f);
    }
    // Cut short, it fails the same way.
    PackedData cut = stream(false);
    cut.writeBool(true);
    cut.writeFloat(1.0f);
    cut.rewind();
    Timer timer;
    EXPECT_FALSE(timer.read(cut));
    EXPECT_FALSE(timer.isActive());
}
