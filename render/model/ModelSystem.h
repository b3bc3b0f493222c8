// The model service: an object without data whose one task is to register the
// six model file processors with the resource system at start-up.
#pragma once

class ModelSystem {
public:
    static void create();
    static void destroy();

    // "mdl", "mds", "mdm", "mda", "tag" and "skn"; needs the resource system.
    void registerLoaders();
};

extern ModelSystem* gModelSystem;
