// Collects every reported line while it lives, so a test can check what a
// failure said and how often.
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/Report.h"

class ReportCapture {
public:
    ReportCapture() : previous_(getReportSink())
    {
        lines().clear();
        setReportSink(&collect);
    }
    ~ReportCapture() { setReportSink(previous_); }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    static Array<String>& lines()
    {
        static Array<String> collected;
        return collected;
    }

private:
    static void collect(int, const String& text) { lines().push_back(text); }
    ReportSink previous_;
};
