// The debug console and the log: every printed line goes to the console's
// lines and to "log.txt"; the console runs typed lines with history and name
// completion.
#pragma once

#include <mutex>

#include "engine/core/Containers.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"

class ConsoleBar;
class GenericFile;

class DebugSystem {
public:
    // Creating makes the console the sink of every report.
    static void create();
    static void destroy();

    // Opens "log.txt", registers the console's user variables and "help",
    // then shows and logs what was reported since creation.
    void init();
    // Requests the beep, "Sounds/debugBeep.ogg".
    void start();

    void print(int level, const String& text);
    void printLine(const String& text) { print(0, text); }
    void printDeveloper(const String& text) { print(1, text); }
    void printWarning(const String& text) { print(2, text); }
    void printError(const String& text) { print(3, text); }
    // What the log holds so far onto the disk; the frame calls it at its end.
    // With logfile 2 every line is flushed, with 1 every warning and error.
    void flushLog();

    // A line typed at the console: a user variable's name shows or sets it,
    // anything else runs as a command (never an internal one).
    void executeLine(const String& line);

    // The client's key-press hook, which the console holds while it is open.
    // The client lies above the engine: the application hands over its two calls.
    using KeyHook = bool (*)(int key, bool down, bool repeat);
    struct KeyHookHost {
        void (*set)(KeyHook hook) = nullptr;
        void (*clear)(KeyHook hook) = nullptr;
    };
    void setKeyHookHost(const KeyHookHost& host) { keyHookHost_ = host; }

    // The sound lies above the engine: the application hands over the call
    // that plays the beep once the sound system runs.
    using BeepHook = void (*)(const ResourceHandle& sound);
    void setBeepHook(BeepHook hook) { beepHook_ = hook; }
    // The beep, for the local player; nothing before start or without a hook.
    void playBeep();
    const ResourceHandle& getBeep() const { return beep_; }

    // Once a frame: the console key (41) pressed this frame opens or closes the console.
    void update(float seconds);
    // The interface's scroll bar over the console's lines, not owned; null takes it away.
    void setConsoleBar(ConsoleBar* bar) { consoleBar_ = bar; }
    ConsoleBar* getConsoleBar() const { return consoleBar_; }
    // The console's mouse handler: while it is open, the bar is offered the
    // click first; true for a click over the console (y below 240).
    bool handleKey(int button, bool down, int x, int y) const;

    // The console's key handler (the client's key-press hook while open).
    bool consoleKey(int keyCode, bool down, bool repeat);
    static bool consoleKeyHook(int key, bool down, bool repeat);
    static constexpr int kConsoleKey = 41;
    static constexpr int kConsoleHeight = 240;
    // What the keys of the console do.
    void showOlderHistory();
    void showNewerHistory();
    void backspace();
    void completeInput();
    void enterLine();
    void acceptCompletion();
    void typeCharacter(char c);
    void scrollToOldest();
    void scrollToNewest();
    void scrollBy(int lines);

    // Opening installs the console's key hook, closing removes it.
    void toggleConsole();
    bool isConsoleOpen() const { return consoleOpen_; }

    void printStats();

    const LinkedList<String>& getConsoleLines() const { return lines_; }
    const LinkedList<String>& getHistory() const { return history_; }
    const String& getInputLine() const { return input_; }
    const String& getCompletion() const { return completion_; }
    // Counted from the oldest line; the last position shows the newest lines.
    int getScrollPosition() const { return scrollPosition_; }
    int getLastScrollPosition() const;
    // The console's line count, under the lock the loader's printing holds.
    int getLineCount();
    // What the console shows, newest first from the scroll position (the lines
    // newer than it left out), at most count; taken under the lock the
    // loader's printing holds.
    void getShownLines(int count, Array<String>& out);

    static constexpr int kVisibleLines = 14;
    static constexpr int kMaxPendingLines = 1000;

    static void helpCommand(const Array<String>& args);

private:
    struct PendingLine {
        int level;
        String text;
    };

    DebugSystem() = default;
    ~DebugSystem();

    void addConsoleLine(const String& line);
    void writeLog(const String& line);
    // Once: stderr hears that the log stopped taking lines.
    void noteLogCut();
    void showHistoryEntry(int index);
    void setScrollPosition(int position);
    int readVar(const UserVarRef& ref, int fallback) const;

    KeyHookHost keyHookHost_;
    BeepHook beepHook_ = nullptr;
    ResourceHandle beep_;
    GenericFile* logFile_ = nullptr;
    // The log stopped taking lines (a failed write: the file-size limit, a full disk) and stderr was told.
    bool logCutReported_ = false;
    bool consoleOpen_ = false;
    LinkedList<String> lines_;
    String input_;
    String completion_;
    bool completingCommands_ = true;
    LinkedList<String> history_;
    int historyPosition_ = -1;
    UserVarRef developer_;
    UserVarRef logfile_;
    UserVarRef maxConsoleLines_;
    UserVarRef maxConsoleHistory_;
    UserVarRef debugTest_;
    std::recursive_mutex lock_;
    int scrollPosition_ = 0;
    ConsoleBar* consoleBar_ = nullptr;
    bool initialised_ = false;
    // Reported before init, shown and logged once the variables and the log exist.
    Array<PendingLine> pending_;
};

extern DebugSystem* gDebugSystem;
