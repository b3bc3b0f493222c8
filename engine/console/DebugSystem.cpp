/*
 * Reports become console lines and log text here, and lines typed at the console are run. They
 * enter through the sink that create() installs, wait in a queue until init() has run, and are
 * then replayed through the same print(). Lines are kept newest first while the scroll position
 * counts from the oldest, and one recursive lock covers lines, position, queue and log writes.
 * Keys arrive through a hook held while the console is open; they edit the input line until
 * enterLine() echoes, runs and records it.
 */
#include "engine/console/DebugSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/commands/CommandSystem.h"
#include "engine/console/ConsoleBar.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Markup.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/input/KeyInput.h"
#include "engine/loc/Translation.h"
#include "engine/resources/ResourceSystem.h"

DebugSystem* gDebugSystem = nullptr;

namespace {

// Set while this thread translates a line for printing: what the translation
// itself reports is printed as it stands, so it cannot loop.
thread_local int tTranslatingDepth = 0;

void consoleSink(int level, const String& text)
{
    // With no debug system the text goes to stderr, except developer text, which is dropped.
    if (gDebugSystem)
        gDebugSystem->print(level, text);
    else if (level != kPrintDeveloper)
        std::fputs(text.c_str(), stderr);
}

String colorCode(int index) { return ColorSystem::getColorCode(index); }

} // namespace

void DebugSystem::create()
{
    if (gDebugSystem)
        return;
    gDebugSystem = new DebugSystem();
    setReportSink(consoleSink);
}

void DebugSystem::destroy()
{
    if (!gDebugSystem)
        return;
    // Detached before the delete, so a report raised while the log is being closed cannot enter
    // the object under destruction. A sink that somebody else has installed since is left in
    // place.
    if (getReportSink() == consoleSink)
        setReportSink(nullptr);
    delete gDebugSystem;
    gDebugSystem = nullptr;
}

DebugSystem::~DebugSystem()
{
    if (logFile_ && gFileSystem)
        gFileSystem->close(logFile_);
    logFile_ = nullptr;
}

void DebugSystem::init()
{
    if (gFileSystem)
        logFile_ = gFileSystem->openWriteDirect("log.txt", kDirUser, true);
    if (logFile_)
        logFile_->keptOpen = true;
    // Registered before the queue is replayed, because print() reads these variables to decide
    // what is shown, logged and flushed.
    developer_.registerVar("developer", "1");
    logfile_.registerVar("logfile", "1");
    maxConsoleLines_.registerVar("d_maxConsoleLines", "100");
    maxConsoleHistory_.registerVar("d_maxConsoleHistory", "100");
    debugTest_.registerVar("debugTest", "0");
    if (gCommandSystem)
        gCommandSystem->registerCommand("help", helpCommand, "S", "commandName",
                                        "Gives general help or help on commands", false, 0);
    Array<PendingLine> pending;
    {
        // Setting the flag and taking the queue under one lock means a line from another thread is
        // either queued in time for the replay or printed directly, never lost between the two.
        // The replay itself runs unlocked, since print() must translate without holding the lock.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        initialised_ = true;
        pending.swap(pending_);
    }
    for (const PendingLine& line : pending)
        print(line.level, line.text);
}

void DebugSystem::start()
{
    if (gResourceSystem)
        gResourceSystem->request("Sounds/debugBeep.ogg", beep_);
    printLine("Debug system started\n");
    scrollToNewest();
}

void DebugSystem::playBeep()
{
    if (beepHook_ && beep_.isValid())
        beepHook_(beep_);
}

int DebugSystem::readVar(const UserVarRef& ref, int fallback) const
{
    // Quietly: an invalid reference would report, and reporting prints.
    return ref.isValid() ? ref.getInt() : fallback;
}

void DebugSystem::print(int level, const String& text)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (!initialised_) {
            // Until then stderr sees what it saw before the console existed.
            if (level != kPrintDeveloper)
                std::fputs(text.c_str(), stderr);
            // Once the queue is full, further lines reach neither console nor log; those that are
            // not developer text have still gone to stderr.
            if (pending_.count() < kMaxPendingLines)
                pending_.push_back(PendingLine{level, text});
            return;
        }
    }
    if (level == kPrintDeveloper && readVar(developer_, 1) == 0)
        return;
    String line = text;
    if (level == kPrintWarning)
        line = colorCode(5) + line;
    else if (level == kPrintError)
        line = colorCode(1) + line;
    // Translated outside the lock: the translation takes its own lock and may
    // report, and a report takes this one.
    if (gTranslation && tTranslatingDepth == 0) {
        ++tTranslatingDepth;
        line = gTranslation->translate(line).toString();
        --tTranslatingDepth;
    }
    // The lock has to be recursive: flushLog() below takes it again on the same thread.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    addConsoleLine(line);
    const int logfile = readVar(logfile_, 1);
    if (logfile != 0) {
        writeLog(line);
        // What went wrong reaches the disk at once, so a crash that follows cannot take it along.
        if (logfile == 2 || level == kPrintWarning || level == kPrintError)
            flushLog();
    }
}

void DebugSystem::flushLog()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (logFile_ && gFileSystem) {
        gFileSystem->flush(logFile_);
        noteLogCut();
    }
}

void DebugSystem::noteLogCut()
{
    if (logCutReported_ || !logFile_)
        return;
    int error = logFile_->writeError;
    // The stream's error flag does not say why it failed, so errno is used, with EIO in its place
    // when errno is 0.
    if (error == 0 && logFile_->stream && std::ferror(logFile_->stream))
        error = errno ? errno : EIO;
    if (error == 0)
        return;
    // Said once, where it can still be read: the log itself takes no more.
    logCutReported_ = true;
    std::fprintf(stderr, "The log %s is cut short here: %s%s\n", logFile_->name.c_str(), std::strerror(error),
                 error == EFBIG ? " (the file-size limit)" : "");
}

void DebugSystem::addConsoleLine(const String& line)
{
    const int maxLines = std::max(1, readVar(maxConsoleLines_, 100));
    bool dropped = false;
    // A loop, because the limit may have been lowered since the last line. It stops one below the
    // limit to leave room for the new line.
    while (static_cast<int>(lines_.size()) >= maxLines) {
        lines_.pop_back();
        dropped = true;
    }
    lines_.push_front(line);
    // Keeps the view's distance from the newest line. With 20 lines and position 6, the last one,
    // a 21st line makes both 7. At the limit of 100 a line drops out for each one added, so the
    // last position stays 86 and the view's number must stay too. Done after the push, so the
    // clamp uses the new line count.
    setScrollPosition(scrollPosition_ + (dropped ? 0 : 1));
}

void DebugSystem::writeLog(const String& line)
{
    if (!logFile_ || !gFileSystem)
        return;
    String plain(line);
    stripMarkupCodes(plain);
    gFileSystem->write(logFile_, plain);
    noteLogCut();
}

int DebugSystem::getLineCount()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return static_cast<int>(lines_.size());
}

// With 20 lines the last position is 6; with 14 or fewer it is 0. Takes no lock itself: the
// callers in this file already hold it.
int DebugSystem::getLastScrollPosition() const { return std::max(0, static_cast<int>(lines_.size()) - kVisibleLines); }

void DebugSystem::getShownLines(int count, Array<String>& out)
{
    out.clear();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The number of newer lines below the view. With 20 lines and position 4 it is 6 - 4 = 2, so
    // the third newest line comes out first.
    int skip = getLastScrollPosition() - scrollPosition_;
    for (const String& line : lines_) {
        if (static_cast<int>(out.size()) >= count)
            break;
        if (skip > 0)
            --skip;
        else
            out.push_back(line);
    }
}

void DebugSystem::setScrollPosition(int position)
{
    scrollPosition_ = std::clamp(position, 0, getLastScrollPosition());
}

void DebugSystem::scrollToOldest()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    setScrollPosition(0);
}

void DebugSystem::scrollToNewest()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    setScrollPosition(getLastScrollPosition());
}

void DebugSystem::scrollBy(int lines)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    setScrollPosition(scrollPosition_ + lines);
}

void DebugSystem::executeLine(const String& line)
{
    TokenParser parser;
    parser.setText(line.data(), line.length(), false);
    String name;
    if (!parser.getToken(name, true))
        return;
    // Variables are looked up first, so one hides a command of the same name. Only the first word
    // after the name becomes the value.
    if (UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(name, "", false) : nullptr) {
        String value;
        if (parser.getToken(value, false))
            var->setString(value);
        else
            printDeveloper(var->getName() + " - " + var->getShownValue() + "\n");
        return;
    }
    if (gCommandSystem)
        gCommandSystem->execute(line, false, CommandSource::Console);
}

void DebugSystem::update(float seconds)
{
    // The console key is polled here rather than taken from the hook, because the hook is
    // installed only while the console is open and could not open it.
    const KeyInput* keys = KeyInput::current();
    if (keys && keys->isKeyDown(kConsoleKey, true))
        toggleConsole();
    if (consoleOpen_ && consoleBar_)
        consoleBar_->update(seconds);
}

void DebugSystem::toggleConsole()
{
    consoleOpen_ = !consoleOpen_;
    if (consoleOpen_ && keyHookHost_.set)
        keyHookHost_.set(&consoleKeyHook);
    else if (!consoleOpen_ && keyHookHost_.clear)
        keyHookHost_.clear(&consoleKeyHook);
}

bool DebugSystem::handleKey(int button, bool down, int x, int y) const
{
    if (!consoleOpen_)
        return false;
    if (consoleBar_ && consoleBar_->click(button, down, x, y))
        return true;
    return y < kConsoleHeight;
}

bool DebugSystem::consoleKeyHook(int key, bool down, bool repeat)
{
    return gDebugSystem && gDebugSystem->consoleKey(key, down, repeat);
}

// Returns true for every key, whether it does anything or not, and acts on presses only. The
// repeat flag is ignored, so a repeat that arrives as a press acts again.
bool DebugSystem::consoleKey(int keyCode, bool down, bool)
{
    if (!down)
        return true;
    switch (keyCode) {
    case 200: showOlderHistory(); break;
    case 208: showNewerHistory(); break;
    case 14: backspace(); break;
    case 15: completeInput(); break;
    case 28: enterLine(); break;
    case 199: scrollToOldest(); break;
    case 207: scrollToNewest(); break;
    case 201: scrollBy(-10); break;
    case 209: scrollBy(10); break;
    case kConsoleKey: break; // the per-frame update toggles
    default: {
        const KeyInput* keys = KeyInput::current();
        typeCharacter(keys ? static_cast<char>(keys->getKeyCharacter(keyCode, false)) : '\0');
        break;
    }
    }
    return true;
}

// The index must lie within the history. Entries are stored with the line end enterLine() added,
// which is taken off again for editing.
void DebugSystem::showHistoryEntry(int index)
{
    auto it = history_.begin();
    std::advance(it, index);
    input_ = *it;
    if (!input_.empty())
        input_.pop_back();
    completion_.clear();
    completingCommands_ = true;
}

void DebugSystem::showOlderHistory()
{
    if (history_.empty())
        return;
    // Position -1 means no entry is chosen and 0 is the newest. With three entries, repeated calls
    // give 0, 1, 2 and then stay at 2.
    historyPosition_ = std::min(historyPosition_ + 1, static_cast<int>(history_.size()) - 1);
    showHistoryEntry(historyPosition_);
}

void DebugSystem::showNewerHistory()
{
    historyPosition_ = std::max(historyPosition_ - 1, -1);
    if (historyPosition_ < 0 || history_.empty()) {
        historyPosition_ = -1;
        input_.clear();
        return;
    }
    showHistoryEntry(historyPosition_);
}

void DebugSystem::backspace()
{
    // While a completion is offered, the first press only withdraws it and leaves the typed text
    // whole.
    if (!completion_.empty()) {
        completion_.clear();
        completingCommands_ = true;
    } else if (!input_.empty()) {
        input_.pop_back();
    }
}

void DebugSystem::acceptCompletion()
{
    if (completion_.empty())
        return;
    input_ = completion_;
    completion_.clear();
    completingCommands_ = true;
}

void DebugSystem::typeCharacter(char c)
{
    // Accepted first, so the character extends the completed name. A key without a character
    // arrives as '\0' and still accepts the completion.
    acceptCompletion();
    if (c)
        input_.push_back(c);
}

// Offers matching commands, then matching variables. The typed text stays the prefix throughout,
// as the offer is kept apart from it. With two matching commands and one variable, successive
// presses offer the first command, the second, the variable, nothing, and then the first command
// again.
void DebugSystem::completeInput()
{
    String current = completion_;
    String result;
    if (completingCommands_) {
        result = gCommandSystem ? gCommandSystem->completeName(input_, current) : String();
        if (result.empty()) {
            completingCommands_ = false;
            // A command's name means nothing to the variable search, which must start from its
            // first match.
            current.clear();
        }
    }
    if (!completingCommands_) {
        result = gUserVarSystem ? gUserVarSystem->completeName(input_, current) : String();
        if (result.empty())
            completingCommands_ = true;
    }
    completion_ = result;
}

void DebugSystem::enterLine()
{
    acceptCompletion();
    const String line = input_ + "\n";
    // A secret typed at the console is neither shown, logged nor kept.
    const String echo = gUserVarSystem ? gUserVarSystem->maskSecrets(line) : line;
    // Echoed before it runs, so the command's output follows it. As developer text the echo is not
    // shown when the variable "developer" is 0.
    printDeveloper(echo);
    executeLine(line);
    // An echo that differs from the line had something masked. A line equal to the newest entry is
    // not stored again, but one equal to an older entry is.
    if (echo == line && (history_.empty() || history_.front() != line)) {
        const int maxHistory = std::max(1, readVar(maxConsoleHistory_, 100));
        while (static_cast<int>(history_.size()) >= maxHistory)
            history_.pop_back();
        history_.push_front(line);
    }
    input_.clear();
    completion_.clear();
    historyPosition_ = -1;
    completingCommands_ = true;
}

void DebugSystem::printStats()
{
    printDeveloper("\nDebug System Stats\n");
    printDeveloper("-----------------\n");
    printDeveloper("-----------------\n");
}

void DebugSystem::helpCommand(const Array<String>& args)
{
    if (args.empty()) {
        reportDeveloper("Type printcommands for a list of valid commands\n");
        reportDeveloper("Type printvars for a list of valid user vars\n");
        reportDeveloper("Type help <VarName> for help on a specific command\n");
        return;
    }
    if (gCommandSystem)
        gCommandSystem->printHelp(args[0]);
}
