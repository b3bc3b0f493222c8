// Reporting at the four levels. Until the debug console takes over (it
// installs itself as the sink), lines go to stderr and developer lines are dropped.
#pragma once

#include "engine/core/String.h"

enum PrintLevel { kPrintPlain = 0, kPrintDeveloper = 1, kPrintWarning = 2, kPrintError = 3 };

using ReportSink = void (*)(int level, const String& text);
void setReportSink(ReportSink sink);
ReportSink getReportSink();

void reportText(int level, const String& text);
void report(int level, const char* fmt, ...) GV_PRINTF(2, 3);
void reportLine(const char* fmt, ...) GV_PRINTF(1, 2);
void reportDeveloper(const char* fmt, ...) GV_PRINTF(1, 2);
void reportWarning(const char* fmt, ...) GV_PRINTF(1, 2);
void reportError(const char* fmt, ...) GV_PRINTF(1, 2);
