// The sample content's models, made from nothing but numbers here: a small
// skinned figure (30 bones; idle, walk, attack and death; two tags; a skin)
// two static props: a crate and a boulder, and a door that swings open.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/modelgen/ModelWriter.h"

// Everything one model's files hold. Paths are below the asset folder.
struct SampleModel {
    std::string folder; // "Models/Figure"
    std::string name;   // the file stem of the model and its parts
    SkeletonDesc skeleton;
    MeshDesc mesh;
    std::vector<std::pair<std::string, AnimationDesc>> animations; // file stem, contents
    std::string tags;                                              // ".tag" text, empty for none
    std::string skin;                                              // ".skn" text
    std::string model;                                             // ".mdl" text

    std::string path(const std::string& stem, const char* extension) const
    {
        return folder + "/" + stem + "." + extension;
    }
};

SampleModel makeSampleFigure();
SampleModel makeSampleCrate();
SampleModel makeSampleBoulder();
SampleModel makeSampleDoor();
// A sword of three bones (grip, guard, blade) that the class preview hangs on a hand.
SampleModel makeSampleSword();

// Models made of the parts above and nothing but their own text: the character
// classes' figures with every animation and marker a creature plays, and the
// level-up flash, an item's pouch on the ground and a flame of sprite frames. Each is (path below the asset folder,
// ".mdl" text).
std::vector<std::pair<std::string, std::string>> makeSampleModelTexts();

// Writes every file of the model below the asset folder; false when one fails.
bool writeSampleModel(const std::string& assetFolder, const SampleModel& model);
