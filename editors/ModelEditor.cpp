/*
 * Shows a chosen model on a fixed stage with its own camera and light, plays its animations and
 * draws a second model at the current tag. Commands reach the editor's methods through
 * gModelEditor, while model names arrive in user variables that update() polls. A changed name
 * passes through refreshModels() to resetModel(), which starts again at the first animation and
 * tag; draw() then shows the state update() left. create() has to come before registerCommands(),
 * which binds the variables, places the camera and makes the two entities.
 */
#include "editors/ModelEditor.h"

#include <algorithm>
#include <cmath>

#include "client/EntityClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/GraphicsSystem.h"
#include "render/LightingSystem.h"
#include "render/effects/EffectManager.h"
#include "render/model/ModelResource.h"
#include "ui/UIDropDown.h"
#include "ui/UIMenu.h"
#include "ui/UISystem.h"
#include "ui/UITextureList.h"

// Null before create() and after destroy(), so the command handlers, registerCommands() and
// getBoneNames() test it before use.
ModelEditor* gModelEditor = nullptr;

namespace {

// Camera target and both entities start at this point. shift() later moves the target's height and
// leaves the entities where they are.
const Vector3 kStage(1000.0f, 1000.0f, 0.0f);
constexpr int kFacing = 6;
constexpr int kAnimationPriority = 15;
constexpr int kLoop = 1;
constexpr int kPlayOnce = 2;
constexpr int kAttachmentIdlePriority = 6;
constexpr float kZoomStep = 0.05f;
// The lower bound keeps repeated zooming in from bringing the zoom factor to zero or below.
constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 2.0f;
constexpr float kShiftStep = 10.0f;
constexpr float kTurnStep = 10.0f;
constexpr float kScaleStep = 0.05f;
constexpr float kTagTurnStep = 5.0f;
constexpr int kWhite = 0;
// The light stands 100 to the side of the stage: a radius of 50 would fade out
// exactly where the model stands and leave it black.
constexpr float kLightRadius = 100.0f;
constexpr float kTagBoxHalfSize = 0.5f;

// A missing argument counts as 0, which closes the editor for modelEditorCommand and shows the
// attachment list for modelModeCommand.
int intArgument(const Array<String>& args) { return args.empty() ? 0 : args[0].toInt(); }

void pushMenu(const char* name)
{
    if (gUISystem)
        gUISystem->pushMenu(String(name));
}

// A name that names no file gives no model rather than ending the program.
ModelResource* loadedModel(const ResourceHandle& handle)
{
    if (!handle.isValid() || !gResourceSystem)
        return nullptr;
    // The cast turns a resource of another kind into null as well, so callers have one test for
    // "no model to work with".
    return dynamic_cast<ModelResource*>(gResourceSystem->getIfFound(handle));
}

// Builds a handler that does nothing without an editor. The void casts keep bodies that use
// neither args nor e free of unused warnings. A body is pasted as one macro argument, so its
// commas have to stay inside parentheses, as in the rotateTag() calls.
#define GV_MODEL_EDITOR_COMMAND(Name, body) \
    void Name(const Array<String>& args) \
    { \
        (void)args; \
        if (ModelEditor* e = gModelEditor) { \
            (void)e; \
            body; \
        } \
    }

// The signs of the steps are chosen here, not in the methods: zooming in lowers the zoom factor,
// and shifting up lowers the target's height, because the camera moves and the model stays.
GV_MODEL_EDITOR_COMMAND(modelEditorCommand, e->setActive(intArgument(args) != 0))
GV_MODEL_EDITOR_COMMAND(changeDirCommand, pushMenu("ModelEditorPickDir"))
GV_MODEL_EDITOR_COMMAND(changeAttachmentDirCommand, pushMenu("ModelEditorPickAttachmentDir"))
GV_MODEL_EDITOR_COMMAND(zoomInCommand, e->zoomBy(-kZoomStep))
GV_MODEL_EDITOR_COMMAND(zoomOutCommand, e->zoomBy(kZoomStep))
GV_MODEL_EDITOR_COMMAND(shiftUpCommand, e->shift(-kShiftStep))
GV_MODEL_EDITOR_COMMAND(shiftDownCommand, e->shift(kShiftStep))
GV_MODEL_EDITOR_COMMAND(rotateLeftCommand, e->turn(-kTurnStep))
GV_MODEL_EDITOR_COMMAND(rotateRightCommand, e->turn(kTurnStep))
GV_MODEL_EDITOR_COMMAND(scaleUpCommand, e->scaleAttachment(kScaleStep))
GV_MODEL_EDITOR_COMMAND(scaleDownCommand, e->scaleAttachment(-kScaleStep))
GV_MODEL_EDITOR_COMMAND(prevAnimCommand, e->stepAnimation(-1))
GV_MODEL_EDITOR_COMMAND(nextAnimCommand, e->stepAnimation(1))
GV_MODEL_EDITOR_COMMAND(playCommand, e->play())
GV_MODEL_EDITOR_COMMAND(playOnceCommand, e->playAnimationOnce())
GV_MODEL_EDITOR_COMMAND(stopCommand, e->stop())
GV_MODEL_EDITOR_COMMAND(prevFrameCommand, e->stepFrame(-1))
GV_MODEL_EDITOR_COMMAND(nextFrameCommand, e->stepFrame(1))
GV_MODEL_EDITOR_COMMAND(tagUpCommand, e->moveTagBy(0))
GV_MODEL_EDITOR_COMMAND(tagDownCommand, e->moveTagBy(1))
GV_MODEL_EDITOR_COMMAND(tagLeftCommand, e->moveTagBy(4))
GV_MODEL_EDITOR_COMMAND(tagRightCommand, e->moveTagBy(5))
GV_MODEL_EDITOR_COMMAND(tagForwardCommand, e->moveTagBy(2))
GV_MODEL_EDITOR_COMMAND(tagBackwardsCommand, e->moveTagBy(3))
GV_MODEL_EDITOR_COMMAND(pitchUpCommand, e->rotateTag(0.0f, -kTagTurnStep, 0.0f))
GV_MODEL_EDITOR_COMMAND(pitchDownCommand, e->rotateTag(0.0f, kTagTurnStep, 0.0f))
GV_MODEL_EDITOR_COMMAND(yawLeftCommand, e->rotateTag(kTagTurnStep, 0.0f, 0.0f))
GV_MODEL_EDITOR_COMMAND(yawRightCommand, e->rotateTag(-kTagTurnStep, 0.0f, 0.0f))
GV_MODEL_EDITOR_COMMAND(rollUpCommand, e->rotateTag(0.0f, 0.0f, kTagTurnStep))
GV_MODEL_EDITOR_COMMAND(rollDownCommand, e->rotateTag(0.0f, 0.0f, -kTagTurnStep))
GV_MODEL_EDITOR_COMMAND(saveTagsCommand, (void)e->saveTags())
GV_MODEL_EDITOR_COMMAND(prevTagCommand, e->prevTag())
GV_MODEL_EDITOR_COMMAND(nextTagCommand, e->nextTag())
GV_MODEL_EDITOR_COMMAND(addTagCommand, e->addTag())
GV_MODEL_EDITOR_COMMAND(deleteTagCommand, e->deleteTag())
GV_MODEL_EDITOR_COMMAND(modelModeCommand, e->setModelMode(intArgument(args)))

#undef GV_MODEL_EDITOR_COMMAND

struct CommandRow {
    const char* name;
    CommandHandler handler;
    const char* format;
    const char* argNames;
    const char* help;
};

// registerCommands() walks this table, so a new command needs both a handler above and a row here.
const CommandRow kCommands[] = {
    {"modelEditor", modelEditorCommand, "d", "run", "Go into editor mode"},
    {"ModelEditorChangeDir", changeDirCommand, "", "", "Change to a different model directory"},
    {"ModelEditorChangeAttachmentDir", changeAttachmentDirCommand, "", "",
     "Change to a different attachment model directory"},
    {"ModelEditorZoomIn", zoomInCommand, "", "", "Zooms in on the model"},
    {"ModelEditorZoomOut", zoomOutCommand, "", "", "Zooms out away from the model"},
    {"ModelEditorShiftUp", shiftUpCommand, "", "", "Shifts the model up"},
    {"ModelEditorShiftDown", shiftDownCommand, "", "", "Shifts the model down"},
    {"ModelEditorRotateLeft", rotateLeftCommand, "", "", "Rotates the model left"},
    {"ModelEditorRotateRight", rotateRightCommand, "", "", "Rotates the model right"},
    {"ModelEditorScaleUp", scaleUpCommand, "", "", "Scales the attachment model up"},
    {"ModelEditorScaleDown", scaleDownCommand, "", "", "Scaless the attachment model down"},
    {"ModelEditorPrevAnim", prevAnimCommand, "", "", "Goes to the previous anim"},
    {"ModelEditorNextAnim", nextAnimCommand, "", "", "Goes to the next anim"},
    {"ModelEditorPlay", playCommand, "", "", "Starts the animation"},
    {"ModelEditorPlayOnce", playOnceCommand, "", "", "Starts the animation and plays it once"},
    {"ModelEditorStop", stopCommand, "", "", "Stops the animation"},
    {"ModelEditorPrevFrame", prevFrameCommand, "", "", "Goes to the previous frame"},
    {"ModelEditorNextFrame", nextFrameCommand, "", "", "Goes to the next frame"},
    {"ModelEditorTagUp", tagUpCommand, "", "", "Moves the current tag up"},
    {"ModelEditorTagDown", tagDownCommand, "", "", "Moves the current tag down"},
    {"ModelEditorTagLeft", tagLeftCommand, "", "", "Moves the current tag left"},
    {"ModelEditorTagRight", tagRightCommand, "", "", "Moves the current tag right"},
    {"ModelEditorTagForward", tagForwardCommand, "", "", "Moves the current tag forward"},
    {"ModelEditorTagBackwards", tagBackwardsCommand, "", "", "Moves the current tag backwards"},
    {"ModelEditorPitchUp", pitchUpCommand, "", "", "Rotates the current tag"},
    {"ModelEditorPitchDown", pitchDownCommand, "", "", "Rotates the current tag"},
    {"ModelEditorYawLeft", yawLeftCommand, "", "", "Rotates the current tag"},
    {"ModelEditorYawRight", yawRightCommand, "", "", "Rotates the current tag"},
    {"ModelEditorRollUp", rollUpCommand, "", "", "Rotates the current tag"},
    {"ModelEditorRollDown", rollDownCommand, "", "", "Rotates the current tag"},
    {"ModelEditorSaveTags", saveTagsCommand, "", "", "Saves out all of the tags"},
    {"ModelEditorPrevTag", prevTagCommand, "", "", "Go to the previous tag"},
    {"ModelEditorNextTag", nextTagCommand, "", "", "Go to the next tag"},
    {"ModelEditorAddTag", addTagCommand, "", "", "Adds a new tag"},
    {"ModelEditorDeleteTag", deleteTagCommand, "", "", "Deletes the current tag"},
    {"ModelEditorModelMode", modelModeCommand, "i", "mode", "Goes into specified model mode"},
};

} // namespace

// ---------------------------------------------------------------- life

void ModelEditor::create()
{
    // A second call keeps the existing editor together with its entities and state.
    if (!gModelEditor)
        gModelEditor = new ModelEditor;
}

void ModelEditor::destroy()
{
    delete gModelEditor;
    // Clearing the pointer turns later commands into no-ops and lets create() build a new editor.
    gModelEditor = nullptr;
}

ModelEditor::ModelEditor() : cameraTarget(-1, Vector3()), cameraEye(-1, Vector3())
{
    // registerCommands() hands this starting orientation to both entities; turn() then changes it
    // step by step.
    orientation.setFromDirection(kFacing);
}

ModelEditor::~ModelEditor()
{
    // The editor owns the two entities. The menu and widget pointers from findWidgets() are only
    // borrowed and are not deleted here.
    delete modelEntity;
    delete attachmentEntity;
}

void ModelEditor::registerVariables()
{
    struct Row {
        UserVarRef* ref;
        const char* name;
        const char* value;
    };
    // Only the scale has a default that is not empty, so it is the only row the refill below can
    // touch.
    const Row rows[] = {
        {&modelVar, "ModelEditorModel", ""},
        {&attachmentVar, "ModelEditorAttachmentModel", ""},
        {&attachmentScaleVar, "ModelEditorAttachmentScale", "1.0"},
        {&animVar, "modelEditorAnim", ""},
        {&frameVar, "modelEditorFrame", ""},
        {&tagNameVar, "ModelEditorTagName", ""},
        {&boneNameVar, "ModelEditorBoneName", ""},
        {&showAttachmentVar, "ModelEditorShowAttachment", ""},
    };
    for (const Row& row : rows) {
        row.ref->registerVar(row.name, row.value);
        // A menu's widget read before registration made the variable empty.
        if (row.value[0] && row.ref->getString().empty())
            row.ref->setString(row.value, true);
    }
}

void ModelEditor::registerCommands()
{
    // Without a prior create() nothing is registered at all. A repeated call is possible: existing
    // entities are kept and put back on the stage.
    if (!gModelEditor)
        return;
    ModelEditor& e = *gModelEditor;
    e.registerVariables();
    if (gCommandSystem) {
        for (const CommandRow& row : kCommands) {
            // Comparing handler pointers singles out modelEditor, the one command registered as
            // not internal; the editor's own buttons and steps are all internal.
            const bool internal = row.handler != modelEditorCommand;
            gCommandSystem->registerCommand(row.name, row.handler, row.format, row.argNames, row.help, internal, 0);
        }
        gCommandSystem->registerInfoProc("ModelEditorGetBoneNames", &ModelEditor::getBoneNames);
    }
    e.cameraTarget = Position3(-1, kStage);
    // The eye starts on the target and is then moved by the renderer's view offset. Without a
    // graphics system the two stay equal.
    e.cameraEye = e.cameraTarget;
    if (gGraphicsSystem)
        e.cameraEye += gGraphicsSystem->getViewOffset();
    e.findWidgets();
    const Position standing(e.cameraTarget);
    for (EntityClient** entity : {&e.modelEntity, &e.attachmentEntity}) {
        if (!*entity)
            *entity = new EntityClient;
        (*entity)->setPosition(standing);
        (*entity)->setOrientation(e.orientation);
    }
}

void ModelEditor::findWidgets()
{
    // A missing UI system, a missing widget or one of another type each end as null, so code using
    // the lists and the bone box tests them first. Calling this again replaces the old pointers.
    editorMenu = gUISystem ? gUISystem->findMenu("ModelEditor") : nullptr;
    const auto find = [](const char* path) { return gUISystem ? gUISystem->findWidget(path) : nullptr; };
    modelList = dynamic_cast<UITextureList*>(find("ModelEditor::ModelList"));
    attachmentList = dynamic_cast<UITextureList*>(find("ModelEditor::AttachmentModelList"));
    boneNameBox = dynamic_cast<UIDropDownBox*>(find("ModelEditor::BoneNameDropDownBox"));
}

void ModelEditor::setActive(bool run)
{
    // Acting only on a real change keeps menu pushes and pops in pairs: a second "modelEditor 1"
    // while active would otherwise push the menu twice and leave one behind after "modelEditor 0".
    if (run && !active) {
        if (gUISystem)
            gUISystem->pushMenu(editorMenu);
        active = true;
    } else if (!run && active) {
        if (gUISystem)
            gUISystem->popMenu(editorMenu);
        active = false;
    }
}

// Looks the handle up on every call instead of keeping a pointer, so the result may be null and
// has to be tested each time.
ModelResource* ModelEditor::getModel() const { return loadedModel(model); }

ModelResource* ModelEditor::getAttachmentModel() const { return loadedModel(attachmentModel); }

void ModelEditor::getBoneNames(Array<Info>& out)
{
    // Cleared before the model test, so with no model the caller gets an empty list and not the
    // bones of an earlier one.
    out.clear();
    const ModelResource* shown = gModelEditor ? gModelEditor->getModel() : nullptr;
    if (!shown)
        return;
    for (int bone = 0; bone < shown->getNumBones(); ++bone) {
        Info info;
        info.label = shown->getBoneName(bone);
        info.value = info.label;
        out.push_back(info);
    }
}

// ---------------------------------------------------------------- models and animations

void ModelEditor::refreshModels()
{
    // This runs each frame, and comparing with the remembered name limits the work to real
    // changes. The name is stored before the request, so one that yields no model is not requested
    // again until the variable changes.
    if (modelVar.isValid() && modelVar.getString() != modelName) {
        modelName = modelVar.getString();
        if (modelEntity) {
            // An empty name takes the model off the stage as well.
            if (modelName.empty())
                modelEntity->clearModel();
            else
                modelEntity->setModel(modelName);
        }
        // The entity draws and animates, while this handle is what getModel() reads for animations
        // and bones. Both have to follow the same name.
        if (!modelName.empty() && gResourceSystem)
            gResourceSystem->request(modelName, model);
        else
            model = ResourceHandle();
        // Has to come after the handle is set, since resetModel() reads the new model through
        // getModel().
        resetModel();
    }
    // A new attachment leaves animation and tag selection alone, because both belong to the main
    // model.
    if (attachmentVar.isValid() && attachmentVar.getString() != attachmentName) {
        attachmentName = attachmentVar.getString();
        if (attachmentEntity) {
            if (attachmentName.empty())
                attachmentEntity->clearModel();
            else
                attachmentEntity->setModel(attachmentName);
            attachmentEntity->playAnimationByName("idle", kAttachmentIdlePriority, 0, false, false);
        }
        if (!attachmentName.empty() && gResourceSystem)
            gResourceSystem->request(attachmentName, attachmentModel);
        else
            attachmentModel = ResourceHandle();
    }
}

void ModelEditor::resetModel()
{
    // Index 0 is set even when there is no model; selectAnimation() then finds no record and
    // leaves the frame count at 0.
    animation = 0;
    selectAnimation();
    updateFrameVar();
    // -1 means no tag, and update() and draw() skip their tag work for it. Clearing all three
    // first keeps tag numbers of the previous model from being used on the new one.
    currentTag = -1;
    firstTag = -1;
    lastTag = -1;
    if (boneNameBox)
        boneNameBox->refresh();
    // Null when the name is empty or yields no model; the tags then stay at -1.
    if (getModel()) {
        computeTagRange();
        currentTag = firstTag;
    }
    updateTagVars();
}

void ModelEditor::startAnimation(int loopValue)
{
    if (modelEntity)
        modelEntity->playAnimation(animation, kAnimationPriority, loopValue, true, false);
}

void ModelEditor::selectAnimation()
{
    // Reset before the lookup, so a missing record leaves 0 and stepFrame() cannot step through
    // the frames of the previous animation.
    frameCount = 0;
    const ModelResource* shown = getModel();
    const Animation* record = shown ? shown->getAnimation(animation) : nullptr;
    if (!record)
        return;
    if (animVar.isValid())
        animVar.setString(record->name);
    frameCount = record->getNumFrames();
    startAnimation(kLoop);
}

void ModelEditor::stepAnimation(int step)
{
    const ModelResource* shown = getModel();
    if (!shown)
        return;
    // Without animations there is nothing to wrap over: the index stays 0.
    const int count = shown->getAnimationCount();
    // The remainder of a negative number is negative in C++, hence the added count. With 5
    // animations, stepping back from 0 gives (-1 + 5) % 5 = 4, and stepping forward from 4 gives
    // 0.
    animation = count > 0 ? ((animation + step) % count + count) % count : 0;
    selectAnimation();
}

void ModelEditor::play()
{
    if (!modelEntity)
        return;
    // Lifts the freeze set by stop(). Normally that is all; the animation is started again only
    // when it was last played once.
    modelEntity->unfreezeAnimation();
    // Unfreezing alone would leave a single pass as it is, so the animation is started anew as a
    // loop and the flag is cleared.
    if (playOnce) {
        playOnce = false;
        startAnimation(kLoop);
    }
}

void ModelEditor::playAnimationOnce()
{
    if (!modelEntity)
        return;
    // Remembered so that the next play() knows it has to go back to looping.
    playOnce = true;
    // An earlier stop() may have left the entity frozen.
    modelEntity->unfreezeAnimation();
    modelEntity->stopAnimation();
    startAnimation(kPlayOnce);
}

void ModelEditor::stop()
{
    // Freezes instead of stopping, so play() only has to unfreeze to go on.
    if (modelEntity)
        modelEntity->freezeAnimation();
}

void ModelEditor::stepFrame(int step)
{
    if (!modelEntity || !getModel())
        return;
    // Steps from the whole frame below the current time: at 3.7 a step forward gives 4 and a step
    // back gives 2.
    int frame = static_cast<int>(std::floor(modelEntity->getAnimationTime())) + step;
    // Stepping wraps at both ends. With 10 frames, 9.2 plus one step gives 10 and becomes 0, while
    // 0.4 minus one step gives -1 and becomes 9.
    if (frame >= frameCount)
        frame = 0;
    // With no frames the last one is 0, never -1.
    if (frame < 0)
        frame = std::max(frameCount - 1, 0);
    // Setting a whole number drops the fraction, so the model stands exactly on a frame.
    modelEntity->setAnimationTime(static_cast<float>(frame));
    updateFrameVar();
}

void ModelEditor::updateFrameVar()
{
    // The cast cuts off the fraction, so a time of 3.7 is shown as frame 3.
    if (frameVar.isValid() && modelEntity)
        frameVar.setString(String::format("%d", static_cast<int>(modelEntity->getAnimationTime())));
}

// Steps past a limit stop on it: 1.98 + 0.05 would be 2.03 and becomes 2.0.
void ModelEditor::zoomBy(float step) { zoom = std::clamp(zoom + step, kMinZoom, kMaxZoom); }

void ModelEditor::shift(float dz) { cameraTarget.z += dz; }

void ModelEditor::turn(float degrees)
{
    Vector3 forward;
    // Turns by way of the forward vector: its angles are taken, the step is added to the first,
    // the second is kept and roll is set to 0. Only the model entity is turned, since draw() gives
    // the attachment the rotation of the tag.
    orientation.getVectors(&forward, nullptr, nullptr);
    const Vector3 angles = Math::vectorToAngles(forward);
    orientation.setFromAngles(angles.x + degrees, angles.y, 0.0f);
    if (modelEntity)
        modelEntity->setOrientation(orientation);
}

void ModelEditor::scaleAttachment(float step)
{
    attachmentScale += step;
    if (attachmentEntity)
        attachmentEntity->setScale(attachmentScale);
    // Writes the new scale back as text with two decimals, for example "1.05" after one step up
    // from 1.0. The float itself is not rounded, so further steps build on the full value.
    if (attachmentScaleVar.isValid())
        attachmentScaleVar.setString(String::format("%.2f", static_cast<double>(attachmentScale)));
}

void ModelEditor::setModelMode(int mode)
{
    // The two lists exclude each other: mode 0 shows the attachment list, any other value the
    // model list.
    if (modelList)
        modelList->setVisible(mode != 0);
    if (attachmentList)
        attachmentList->setVisible(mode == 0);
}

// ---------------------------------------------------------------- frame

void ModelEditor::update(float seconds)
{
    // While the editor is closed, changes to the variables wait; the first update after opening
    // picks them up.
    if (!active)
        return;
    // Comes first so that a newly chosen model is advanced, and its tags are selected, before the
    // steps below use them.
    refreshModels();
    if (modelEntity)
        modelEntity->update(seconds);
    // Follows the entity's update so that the variable shows the frame about to be drawn.
    updateFrameVar();
    if (currentTag != -1)
        applyTagEdits();
}

void ModelEditor::draw()
{
    if (!active || !gGraphicsSystem || !modelEntity)
        return;
    GraphicsSystem& g = *gGraphicsSystem;
    // The zoom and the target changed by zoomBy() and shift() take effect here, as the camera is
    // set anew for each drawing.
    g.setCamera(cameraTarget, cameraEye, zoom);
    g.clearBuffers();
    g.clearRenderSurfaces();
    if (gLightingSystem) {
        // Cleared each time, so the stage has this one light and lights do not pile up from frame
        // to frame.
        gLightingSystem->clearLights();
        gLightingSystem->addLight(Position(-1, Vector2(900.0f, 1000.0f)), Color(kWhite), kLightRadius, 0);
    }
    modelEntity->drawInWorld();
    if (currentTag != -1) {
        Position3 at;
        Matrix3x3 rotation;
        // Asked of the entity, not of the model resource, so the position and rotation are those
        // of the entity on the stage. The debug cube and the attachment both use them.
        modelEntity->getTagTransform(currentTag, at, rotation);
        if (g.isShowTagsOn())
            g.drawDebugCube(at, kTagBoxHalfSize, Color(kWhite));
        // The attachment needs its entity, a model that was found and a nonzero show variable; an
        // empty or unknown model name therefore draws nothing here.
        if (attachmentEntity && getAttachmentModel() && showAttachmentVar.isValid() && showAttachmentVar.getInt() != 0)
            attachmentEntity->draw(at, rotation);
    }
    if (gEffectManager)
        gEffectManager->render();
    // Closes what clearRenderSurfaces() opened above: whatever adds surfaces for this view has to
    // run between the two calls.
    g.drawRenderSurfaces();
}
