// Made-up names for townsfolk and monsters. The main method learns a
// character-level Markov chain from a seed file of example names
// ("Names/<file>.txt") and walks it on its own random stream (4), which it
// seeds, so the same seed and file always give the same name. A second method
// glues a random prefix to a random suffix from two word lists.
#pragma once

#include <cstdint>

#include "engine/core/Containers.h"
#include "engine/core/String.h"

// What followed one context: counts 0..255 per byte, 256 the ends of words
// there, 257 the total.
struct MarkovData {
    static constexpr int kEndCount = 256;
    static constexpr int kTotalCount = 257;
    uint32_t counts[258] = {};
};

class NameGenerator {
public:
    // Contexts longer than this learn nothing a seed file could fill.
    static constexpr int kMinOrder = 1;
    static constexpr int kMaxOrder = 8;
    // A walk that never draws an end stops here.
    static constexpr int kMaxNameLength = 32;
    // What the chain draws for the end of a word.
    static constexpr int kEnd = '\n';

    static void create();
    static void destroy();

    NameGenerator() = default;
    ~NameGenerator();
    NameGenerator(const NameGenerator&) = delete;
    NameGenerator& operator=(const NameGenerator&) = delete;

    // Registers "generateNames" and "monsterNames".
    void registerCommands();

    // A name from the seed file with order 3, first letter capitalised.
    String generateName(const String& seedFile, uint32_t seed);
    // Keeps the loaded chain when the file and the order (held to 1..8) are the same.
    void loadSeedFile(const String& fileName, int order);
    // Leaves out alone while nothing is loaded.
    void buildName(String& out, int minEndLength, int stopLength, float stopChance);

    void setPrefixSuffixFiles(const String& prefixFile, const String& suffixFile);
    // A random prefix and suffix (stream 0), printed; nothing while a list is empty.
    void printMonsterName();

    bool isLoaded() const { return loaded_; }
    int getOrder() const { return order_; }
    int getContextCount() const { return static_cast<int>(chain_.size()); }
    const MarkovData* findContext(const String& context) const;

private:
    void learnWord(const String& word);
    String contextAt(const String& word, int position) const;
    int drawNext(const String& context) const;
    static void loadWordList(const String& listName, Array<String>& out);

    String seedFile_;
    int order_ = 0;
    AssociativeUniqueMap<String, MarkovData*> chain_;
    String prefixFile_;
    String suffixFile_;
    Array<String> prefixes_;
    Array<String> suffixes_;
    bool loaded_ = false;
};

extern NameGenerator* gNameGenerator;
