// modelgen ASSETS: writes the sample models below the asset folder ASSETS.
#include <cstdio>

#include "tools/modelgen/SampleModels.h"

// Builds the sample models in memory and writes them below the folder named by the one argument,
// then writes the models that are only text.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: modelgen ASSET_FOLDER\n");
        return 2;
    }
    // One failed write doesn't stop the rest; it only turns the exit code from 0 to 1.
    bool ok = true;
    for (const SampleModel& model :
         {makeSampleFigure(), makeSampleCrate(), makeSampleBoulder(), makeSampleDoor(), makeSampleSword()}) {
        if (!writeSampleModel(argv[1], model)) {
            std::fprintf(stderr, "modelgen: could not write %s\n", model.path(model.name, "mdl").c_str());
            ok = false;
        }
    }
    for (const auto& [path, text] : makeSampleModelTexts()) {
        if (!writeFile(std::string(argv[1]) + "/" + path, text)) {
            std::fprintf(stderr, "modelgen: could not write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
