// The model editor's tags driven by a menu or a console user gone wild, on the
// sample figure: a sequence of its tag commands, animation steps, names typed
// into its tag variable (blanks, quotes, backslashes, line breaks) and bones
// chosen for the current tag. Then the tags are saved into the user's asset
// override folder and read back: every tag must come back as the editor holds
// it, and the selection must stay on tags.
//
// The input is read as steps: one byte picks the step, the next bytes its
// arguments; a text is a length byte and that many bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "client/EntityClient.h"
#include "editors/ModelEditor.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/Report.h"
#include "engine/core/TokenParser.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "fuzz/FuzzCheck.h"
#include "render/model/ModelResource.h"
#include "render/model/ModelSystem.h"
#include "render/model/TagsResource.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestPlatformSystem.h"
#include "tools/modelgen/SampleModels.h"

namespace {

// A step picks an entry by its byte modulo the table's size, so a new command is reached with no
// other change, but it also shifts what existing corpus inputs run. ModelEditorSaveTags is among
// them, so a tag file can be written in the middle of a sequence.
const char* const kCommands[] = {
    "ModelEditorTagUp",      "ModelEditorTagDown",      "ModelEditorTagLeft",   "ModelEditorTagRight",
    "ModelEditorTagForward", "ModelEditorTagBackwards", "ModelEditorPitchUp",   "ModelEditorPitchDown",
    "ModelEditorYawLeft",    "ModelEditorYawRight",     "ModelEditorRollUp",    "ModelEditorRollDown",
    "ModelEditorPrevTag",    "ModelEditorNextTag",      "ModelEditorAddTag",    "ModelEditorDeleteTag",
    "ModelEditorNextAnim",   "ModelEditorPrevAnim",     "ModelEditorNextFrame", "ModelEditorPrevFrame",
    "ModelEditorPlay",       "ModelEditorPlayOnce",     "ModelEditorStop",      "ModelEditorSaveTags",
};

// The step that picks a bone takes its byte modulo a literal 7, so that number has to follow the
// length of this table.
const char* const kBones[] = {"", "RHand", "lhand", "Head", "Pelvis", "NoSuchBone", "Weapon"};

// Built once, as a static of the fuzz target, and shared by every input in the process. The
// folders and the sample figure are on disk before the file system is installed over them.
struct Services {
    Services()
    {
        setReportSink([](int, const String&) {});
        // mkdtemp replaces the trailing X's in place, which is why the pattern is a writable
        // string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-tagedit-XXXXXX").string();
        root = mkdtemp(pattern.data());
        std::filesystem::create_directories(root + "/app/Assets");
        std::filesystem::create_directories(root + "/data/Zornhold/Assets");
        writeSampleModel(root + "/app/Assets", makeSampleFigure());
        PlatformSystem::install(new TestPlatformSystem);
        FileSystem::install(new TestFileSystem(root), "Assets");
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        ColorSystem::create();
        ResourceSystem::create();
        ModelSystem::create();
        gModelSystem->registerLoaders();
        ModelEditor::create();
        ModelEditor::registerCommands();
        gModelEditor->setActive(true);
    }
    // The saved files go with the run.
    ~Services() { std::filesystem::remove_all(root); }
    std::string root;
};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    // Past the end this yields 0, so a step cut short by the end of the input still runs, with
    // zeros for its missing arguments.
    uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string text()
    {
        // Lengths run from 0 to 23: a length byte of 30 asks for 6 characters, and fewer come back
        // if the input ends first.
        const size_t length = byte() % 24;
        std::string out;
        while (out.size() < length && more())
            out += static_cast<char>(byte());
        return out;
    }
};

void run(const std::string& line) { gCommandSystem->execute(line.c_str(), true, CommandSource::Menu); }

struct Original {
    String name;
    String boneName;
    int bone = -1;
    Vector3 offset;
    Vector4 rotation;
};

// Tags are the points from the first tag index up to the point count. A negative first index gives
// an empty list.
Array<Original> remember(const ModelResource& model)
{
    Array<Original> out;
    for (int point = model.getFirstTagIndex(); point >= 0 && point < model.getNumPoints(); ++point) {
        Original o;
        o.name = model.getPointName(point);
        model.getPoint(point, o.bone, o.offset, o.rotation);
        o.boneName = model.getBoneName(o.bone);
        out.push_back(o);
    }
    return out;
}

bool near(float a, float b) { return std::fabs(a - b) <= 1e-3f * (1.0f + std::fabs(a)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Services services;
    ModelEditor& editor = *gModelEditor;
    gUserVarSystem->setString("ModelEditorModel", "Models/Figure/figure.mdl");
    editor.update(0.0f);
    ModelResource* model = editor.getModel();
    fuzzCheck(model != nullptr);
    // The figure's own tags again for every input: the loaded model keeps the last input's.
    static const Array<Original> originals = remember(*model);
    const int first = model->getFirstTagIndex();
    // Removing at the same index works because the later tags move down; the loop ends once only
    // the points before the first tag remain.
    while (model->getNumPoints() > first)
        model->removeTag(first);
    for (size_t i = 0; i < originals.size(); ++i) {
        // Each added tag is expected at the end of the points, so with a first tag index of 20 the
        // third original goes to 22.
        const int index = first + static_cast<int>(i);
        model->addTag();
        model->setTagName(index, originals[i].name);
        model->setTagBone(index, originals[i].boneName);
        model->setTagPoint(index, originals[i].bone, originals[i].offset, originals[i].rotation);
    }
    // Clearing the model name and setting it again, with an update after each, makes the editor
    // take the model up afresh over the restored tags. The model pointer is not fetched again, so
    // the resource has to stay loaded in between.
    gUserVarSystem->setString("ModelEditorModel", "");
    editor.update(0.0f);
    gUserVarSystem->setString("ModelEditorModel", "Models/Figure/figure.mdl");
    editor.update(0.0f);
    Reader in{data, size};
    // Bytes left after 200 steps are ignored, which bounds the time of one run.
    for (int step = 0; step < 200 && in.more(); ++step) {
        const uint8_t op = in.byte();
        // The bytes 4, 14 run ModelEditorAddTag (4 % 4 is 0, entry 14), and 1, 2, 'a', 'b' set the
        // tag name to "ab".
        switch (op % 4) {
        case 0: run(kCommands[in.byte() % (sizeof(kCommands) / sizeof(kCommands[0]))]); break;
        case 1: gUserVarSystem->setString("ModelEditorTagName", in.text().c_str()); break;
        case 2: gUserVarSystem->setString("ModelEditorBoneName", kBones[in.byte() % 7]); break;
        // Frame times go from 0 to 255/256, always below one second.
        default: editor.update(static_cast<float>(in.byte()) / 256.0f); break;
        }
        const int current = editor.getCurrentTag();
        // -1 stands for no current tag. Checked after every step, so a failure stops at the step
        // that caused it.
        fuzzCheck(current == -1 || (current >= editor.getFirstTag() && current <= editor.getLastTag()));
        // Bones come before tags in the point numbering, so a selected tag can never have a bone's
        // index.
        fuzzCheck(current == -1 || current >= model->getNumBones());
        fuzzCheck(editor.getLastTag() < model->getNumPoints());
    }
    // The last step may have set a variable only, so the editor gets one more frame before the
    // save.
    editor.update(0.0f);
    const std::string saved = services.root + "/data/Zornhold/Assets/Models/Figure/figure.tag";
    // A file left by an earlier input or a save step would hide a save that wrote nothing.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(saved);
    fuzzCheck(editor.saveTags());
    std::ifstream file(saved, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TagsResource back;
    TokenParser parser;
    parser.setText(text.data(), static_cast<int>(text.size()), false);
    back.read(parser);
    // Binding against the model's skeleton comes before the comparison of bone indices below.
    back.bindBones(model->getSkeleton());
    fuzzCheck(back.getNumTags() == model->getNumPoints() - first);
    for (int i = 0; i < back.getNumTags(); ++i) {
        const ModelTag* tag = back.getTagRecord(i);
        int bone = -1;
        Vector3 offset;
        Vector4 rotation;
        // The expected values come from the model as the steps left it, not from the restored
        // originals, and the file has to keep the tags in the model's order.
        model->getPoint(first + i, bone, offset, rotation);
        fuzzCheck(tag->name == model->getPointName(first + i));
        // Any negative index counts as no bone, so two different negative values still match.
        fuzzCheck(tag->bone == bone || (bone < 0 && tag->bone < 0));
        fuzzCheck(near(tag->offset.x, offset.x) && near(tag->offset.y, offset.y) && near(tag->offset.z, offset.z));
        // Compared component by component, so a rotation read back with all its signs flipped
        // fails.
        fuzzCheck(near(tag->rotation.x, rotation.x) && near(tag->rotation.y, rotation.y) &&
                  near(tag->rotation.z, rotation.z) && near(tag->rotation.w, rotation.w));
    }
    return 0;
}
