/*
 * Makes random names in two ways. One counts which character follows each run of order_ characters
 * in a seed file, then walks those counts from a run of spaces, drawing one character at a time.
 * The other joins a random prefix to a random suffix from two word lists. Both remember what they
 * loaded last, so repeated requests do not read the files again. Loading must come first:
 * buildName and printMonsterName do nothing without data.
 */
#include "game/defs/NameGenerator.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/loc/Translation.h"

NameGenerator* gNameGenerator = nullptr;

namespace {

// Name walks have a stream to themselves, so draws made elsewhere on stream 0 do not shift the
// names that a seed gives.
constexpr int kNameStream = 4;

// Calls fn with every token of a file, lower-cased; false when the file cannot
// be read. Seed files may be UTF-16 and are turned into the language's code
// page; word lists are narrow text taken as it is.
template <class Fn>
bool forEachWord(const String& path, bool seedFile, Fn&& fn)
{
    std::vector<char> data;
    if (!gFileSystem || !gFileSystem->readFile(path, data))
        return false;
    TokenParser parser;
    // The same flag must choose the text width here and the token type in the loop: wide for seed
    // files, narrow for word lists.
    parser.setText(data.data(), static_cast<int>(data.size()), seedFile);
    UCString wide;
    String word;
    while (seedFile ? parser.getToken(wide, true) : parser.getToken(word, true)) {
        if (seedFile)
            word = gTranslation ? gTranslation->toCodePage(wide) : wide.toString();
        // Folding case makes "Anna" and "anna" feed the same contexts instead of splitting their
        // counts.
        word.toLower();
        fn(word);
    }
    return true;
}

void printPlain(const String& text)
{
    if (gLogSystem)
        gLogSystem->print(text);
    else
        reportText(kPrintPlain, text);
}

void generateNamesCommand(const Array<String>& args)
{
    if (!gNameGenerator || args.empty())
        return;
    // Only the file is required: the count falls back to 1 and the order to 3. A count of 0 or
    // less prints nothing.
    const int count = args.count() > 1 ? args[1].toInt() : 1;
    const int order = args.count() > 2 ? args[2].toInt() : 3;
    // A fresh seed from stream 0 keeps the command from carrying on the fixed sequence that an
    // earlier generateName left in this stream.
    RandomSystem::seedStream(kNameStream, RandomSystem::randomRaw(0));
    gNameGenerator->loadSeedFile(args[0], order);
    for (int i = 0; i < count; ++i) {
        String name;
        // Zeros switch off the minimum length and the early stop, so a name runs until the chain
        // draws an end or the length limit is reached.
        gNameGenerator->buildName(name, 0, 0, 0.0f);
        printPlain(name + "\n");
    }
}

void monsterNamesCommand(const Array<String>& args)
{
    if (!gNameGenerator)
        return;
    auto argument = [&](int i, const char* fallback) {
        return args.count() > i && !args[static_cast<size_t>(i)].empty() ? args[static_cast<size_t>(i)]
                                                                         : String(fallback);
    };
    const int count = args.count() > 2 ? args[2].toInt() : 1;
    gNameGenerator->setPrefixSuffixFiles(argument(0, "prefix"), argument(1, "suffix"));
    for (int i = 0; i < count; ++i)
        gNameGenerator->printMonsterName();
}

} // namespace

void NameGenerator::create()
{
    // A second call keeps the existing generator with its loaded chain and lists.
    if (!gNameGenerator)
        gNameGenerator = new NameGenerator();
}

void NameGenerator::destroy()
{
    delete gNameGenerator;
    // Cleared so that the commands find no generator and create can make a new one.
    gNameGenerator = nullptr;
}

// The map owns the MarkovData that learnWord allocates, which is also why copying is disabled.
NameGenerator::~NameGenerator() { chain_.deleteMembers(); }

void NameGenerator::registerCommands()
{
    if (!gCommandSystem)
        return;
    gCommandSystem->registerCommand("generateNames", generateNamesCommand, "sII", "seedFile numNames order",
                                    "Generates random names", false, 0);
    gCommandSystem->registerCommand("monsterNames", monsterNamesCommand, "SSI", "prefixFile suffixFile numNames",
                                    "Generates random monster names", false, 0);
}

String NameGenerator::generateName(const String& seedFile, uint32_t seed)
{
    // Seeding must come before the first draw of the walk, or the name would depend on earlier use
    // of the stream.
    RandomSystem::seedStream(kNameStream, seed);
    loadSeedFile(seedFile, 3);
    String name;
    // Ends drawn before 3 characters are retried; from 8 characters on, a draw below 0.5 can stop
    // the walk early.
    buildName(name, 3, 8, 0.5f);
    name.toUpper(0);
    return name;
}

void NameGenerator::loadSeedFile(const String& fileName, int order)
{
    // Clamped before the comparison, so asking twice for order 20 compares 8 with 8 and keeps the
    // chain.
    order = std::clamp(order, kMinOrder, kMaxOrder);
    if (fileName == seedFile_ && order == order_)
        return;
    chain_.deleteMembers();
    loaded_ = false;
    seedFile_ = fileName;
    order_ = order;

    // The path is built in a copy because seedFile_ must keep the caller's spelling for the next
    // comparison.
    String path = fileName;
    FileSystem::addDirectoryPrefix("Names", path);
    FileSystem::addExtensionIfMissing("txt", path);
    if (!forEachWord(path, true, [this](const String& word) { learnWord(word); }))
        reportError("Couldn't find name seed file %s!\n", path.c_str());
}

// The order characters before the position, spaces before the start.
String NameGenerator::contextAt(const String& word, int position) const
{
    // For "anna" with order 3, position 0 gives three spaces, position 1 two spaces and "a", and
    // position 4 "nna".
    String context(static_cast<size_t>(order_), ' ');
    for (int i = 0; i < order_; ++i) {
        const int at = position - order_ + i;
        if (at >= 0 && at < word.length())
            context[static_cast<size_t>(i)] = word[static_cast<size_t>(at)];
    }
    return context;
}

void NameGenerator::learnWord(const String& word)
{
    const int n = word.length();
    // Runs one step past the last character to record the end. With order 3, "ann" teaches four
    // contexts, the last being "ann" followed by an end.
    for (int p = 0; p <= n; ++p) {
        const String context = contextAt(word, p);
        // A reference into the map, so the assignment below stores the new object under this
        // context.
        MarkovData*& data = chain_[context];
        if (!data)
            data = new MarkovData();
        loaded_ = true;
        // Without the unsigned cast, a byte above 127 could become a negative index where char is
        // signed.
        const int slot = p == n ? MarkovData::kEndCount : static_cast<unsigned char>(word[static_cast<size_t>(p)]);
        ++data->counts[slot];
        ++data->counts[MarkovData::kTotalCount];
    }
}

const MarkovData* NameGenerator::findContext(const String& context) const
{
    auto it = chain_.find(context);
    return it == chain_.end() ? nullptr : it->second;
}

int NameGenerator::drawNext(const String& context) const
{
    const MarkovData* data = findContext(context);
    if (!data)
        return kEnd;
    const uint32_t total = data->counts[MarkovData::kTotalCount];
    // The total is unsigned but randomInt takes an int, hence the cap at INT_MAX.
    const uint32_t r = static_cast<uint32_t>(
        RandomSystem::randomInt(static_cast<int>(std::min<uint32_t>(total, INT_MAX)), kNameStream));
    // With counts a 2, n 1 and end 1 the total is 4: draws 0 and 1 give a, 2 gives n, and 3 passes
    // every byte and falls through to kEnd.
    uint32_t sum = 0;
    for (int b = 0; b < 256; ++b) {
        sum += data->counts[b];
        if (sum > r)
            return b;
    }
    return kEnd;
}

void NameGenerator::buildName(String& out, int minEndLength, int stopLength, float stopChance)
{
    if (!loaded_)
        return;
    String name;
    int retries = 0;
    while (true) {
        const int position = name.length();
        const String context = contextAt(name, position);
        const int next = drawNext(context);
        if (next == kEnd) {
            // At most ten redraws for the whole name, not per position. The limit matters where a
            // context has only ends, which would otherwise loop forever; after it a short name is
            // accepted.
            if (position < minEndLength && retries <= 9) {
                ++retries;
                continue;
            }
            break;
        }
        name += static_cast<char>(next);
        if (name.length() >= kMaxNameLength)
            break;
        if (name.length() < stopLength)
            continue;
        const MarkovData* last = findContext(context);
        // The draw stands first so that it uses up a number every time this point is reached.
        // Testing the counts first would change the names that a given seed produces.
        if (RandomSystem::randomScaled(1.0f, kNameStream) < stopChance && last &&
            last->counts[MarkovData::kEndCount] != 0)
            break;
    }
    out = name;
}

void NameGenerator::loadWordList(const String& listName, Array<String>& out)
{
    if (!forEachWord(String::format("Names/%s.txt", listName.c_str()), false,
                     [&out](const String& word) { out.push_back(word); }))
        reportError("Couldn't find seed file %s!\n", listName.c_str());
}

void NameGenerator::setPrefixSuffixFiles(const String& prefixFile, const String& suffixFile)
{
    if (prefixFile == prefixFile_ && suffixFile == suffixFile_)
        return;
    // loadWordList appends, so the old words must go first.
    prefixes_.clear();
    suffixes_.clear();
    prefixFile_ = prefixFile;
    suffixFile_ = suffixFile;
    loadWordList(prefixFile_, prefixes_);
    loadWordList(suffixFile_, suffixes_);
}

void NameGenerator::printMonsterName()
{
    if (prefixes_.empty() || suffixes_.empty())
        return;
    // The check above also guards the clamp, whose upper bound would be -1 for an empty list.
    const int p = std::clamp(RandomSystem::randomInt(prefixes_.count(), 0), 0, prefixes_.count() - 1);
    const int s = std::clamp(RandomSystem::randomInt(suffixes_.count(), 0), 0, suffixes_.count() - 1);
    printPlain(String::format("%s\n", (prefixes_[static_cast<size_t>(p)] + suffixes_[static_cast<size_t>(s)]).c_str()));
}
