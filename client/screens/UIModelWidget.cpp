/*
 * Draws a figure and up to eight attached models inside a menu, steered by user variables.
 * parseParm() binds the variables and gathers lights, scales and tags; finishSetup() then builds
 * the entities from them, so it has to come after the parsing. update() compares the model, skin,
 * scale and attachment variables with the values last shown and passes on what differs, while the
 * turn is set anew each time. draw() sets the widget's camera, draws the figure, hangs the
 * attachments on their tags and hands the screen back to 2D drawing.
 */
#include "client/screens/UIModelWidget.h"

#include "client/EntityClient.h"
#include "engine/core/ColorSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "game/defs/CharacterClass.h"
#include "game/defs/GameDefinitions.h"
#include "render/GraphicsSystem.h"
#include "render/LightingSystem.h"
#include "render/effects/EffectManager.h"
#include "render/model/ModelResource.h"
#include "render/model/Skin.h"
#include "ui/UISystem.h"

namespace {

// The camera and the model stand far from any level's own ground.
const Vector3 kStage(1000.0f, 1000.0f, 0.0f);
constexpr int kAttachmentIdlePriority = 6;

UIWidget* createModelWidget() { return new UIModelWidget; }

// A menu may name a file that is not there: that shows nothing rather than ending the program.
template <class T>
T* foundResource(const ResourceHandle& handle)
{
    if (!handle.isValid() || !gResourceSystem)
        return nullptr;
    // The cast yields null for a resource of another kind, so callers treat a wrong kind like a
    // missing file.
    return dynamic_cast<T*>(gResourceSystem->getIfFound(handle));
}

} // namespace

// Model and camera target start at the same point, and the eye stands off by the view offset. An
// offset parameter later moves the model alone, which shifts the figure within the picture.
UIModelWidget::UIModelWidget() : modelPosition(-1, kStage), cameraTarget(-1, kStage), cameraEye(cameraTarget)
{
    if (gGraphicsSystem)
        cameraEye += gGraphicsSystem->getViewOffset();
    // -1 stands for no tag, and draw() skips such an attachment. The class gives these two arrays
    // no initial values, so they are filled here before parsing can set some of the scales.
    for (int i = 0; i < kAttachments; ++i) {
        attachmentTagIndex[i] = -1;
        attachmentScale[i] = 1.0f;
    }
}

// The pointers are null until finishSetup(), and deleting null does nothing, so a widget that was
// not set up can be destroyed too.
UIModelWidget::~UIModelWidget()
{
    delete entity;
    for (EntityClient*& attachment : attachments)
        delete attachment;
}

void UIModelWidget::registerWidgetClass() { UISystem::registerWidgetClass("ModelWidget", &createModelWidget); }

bool UIModelWidget::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* name) { return key.compareNoCase(name) == 0; };
    // Name and initial value are read in statements of their own because C++ does not fix the
    // order in which call arguments are evaluated.
    const auto bindVar = [&parser](UserVarRef& var) {
        const String name = parser.getString(false);
        const String initial = parser.getString(false);
        var.registerVar(name, initial);
    };
    // A negative index reads as a large unsigned one: out of range.
    const auto readIndex = [&parser]() { return static_cast<unsigned>(parser.getInt(false)); };
    if (is("zoom"))
        zoom = parser.getFloat(false);
    else if (is("modelUserVar"))
        bindVar(modelVar);
    else if (is("classUserVar"))
        classVar.registerVar(parser.getString(false), String());
    else if (is("skinUserVar"))
        bindVar(skinVar);
    else if (is("scaleUserVar"))
        bindVar(scaleVar);
    else if (is("angleUserVar"))
        bindVar(angleVar);
    else if (is("attachmentUserVar")) {
        // All three tokens are read before the index is tested, so a bad index still leaves the
        // parser at the next key.
        const unsigned index = readIndex();
        const String name = parser.getString(false);
        const String initial = parser.getString(false);
        if (index < kAttachments)
            attachmentVars[index].registerVar(name, initial);
    } else if (is("attachmentTag")) {
        const unsigned index = readIndex();
        if (index < kAttachments)
            attachmentTags[index] = parser.getString(false);
    } else if (is("attachmentScale")) {
        const unsigned index = readIndex();
        if (index < kAttachments)
            attachmentScale[index] = parser.getFloat(false);
    } else if (is("clearBackground"))
        clearBackground = parser.getBool(false);
    else if (is("clearDepth"))
        clearDepth = parser.getBool(false);
    else if (is("drawEffects"))
        drawEffects = parser.getBool(false);
    else if (is("addLight")) {
        // A light is placed from where the model stands at this moment: with the model at 1000,
        // 1000, the values 5 and -3 put it at 1005, 997. An offset read later moves the model but
        // not this light.
        const float x = parser.getFloat(false);
        const float y = parser.getFloat(false);
        const String colorText = parser.getString(false);
        const float radius = parser.getFloat(false);
        const Color color = gColorSystem ? gColorSystem->parseColor(colorText) : Color();
        addLight(Vector2(modelPosition.x + x, modelPosition.y + y), color, radius);
    } else if (is("offset")) {
        const float x = parser.getFloat(false);
        const float y = parser.getFloat(false);
        modelPosition += Vector3(x, y, 0.0f);
    } else
        return UIWidget::parseParm(key, parser);
    return false;
}

// Must run before finishSetup(), which reads hasLights to decide whether the entities are
// highlighted instead.
void UIModelWidget::addLight(const Vector2& position, const Color& color, float radius)
{
    MWLight light;
    light.position = position;
    light.color = color;
    light.radius = radius;
    lights.push_back(light);
    hasLights = true;
}

void UIModelWidget::finishSetup()
{
    const Position standing(modelPosition);
    entity = new EntityClient;
    entity->setPosition(standing);
    // Without lights of its own the figure is lit white, as the player's own model.
    entity->setAlwaysHighlighted(!hasLights);
    for (int i = 0; i < kAttachments; ++i) {
        attachments[i] = new EntityClient;
        attachments[i]->setPosition(standing);
        attachments[i]->setAlwaysHighlighted(!hasLights);
        attachments[i]->setScale(attachmentScale[i]);
        // Hung on the main model, whose shadow stands for both: its own would float at the tag.
        attachments[i]->setCastsShadow(false);
        attachmentTagIndex[i] = -1;
    }
    applyAngles();
}

// The variable drives the first angle; the other two keep their values. finishSetup() calls this
// as well, so the figure is turned before the first update.
void UIModelWidget::applyAngles()
{
    if (angleVar.isValid())
        angles.x = angleVar.getFloat();
    if (!entity)
        return;
    Matrix3x3 orientation;
    orientation.setFromAngles(angles.x, angles.y, angles.z);
    entity->setOrientation(orientation);
}

// A class chosen in the variable brings its figure into the model variable.
void UIModelWidget::updateClass()
{
    if (!classVar.isValid() || !modelVar.isValid())
        return;
    const String name = classVar.getString();
    if (name == shownClass)
        return;
    // Remembered before the lookup, so an unknown class is not searched for again on each update.
    shownClass = name;
    const CharacterClass* c = gGameDefinitions ? gGameDefinitions->findCharacterClassByEntryName(name) : nullptr;
    if (!c || c->modelName.empty())
        return;
    String path = c->modelName;
    FileSystem::addDirectoryPrefix("Models", path);
    // updateModel() runs next within the same update() and picks this name up.
    modelVar.setString(path);
}

void UIModelWidget::updateModel()
{
    if (!modelVar.isValid())
        return;
    const String name = modelVar.getString();
    if (name == shownModel)
        return;
    shownModel = name;
    if (!name.empty()) {
        entity->setModel(name);
        if (gResourceSystem)
            gResourceSystem->request(name, modelHandle, 0);
    } else {
        entity->clearModel();
        modelHandle = ResourceHandle();
    }
    // Tag indexes belong to one model, so the old ones are dropped first. If the new model is not
    // found they stay -1 and the attachments are not drawn.
    for (int& index : attachmentTagIndex)
        index = -1;
    if (const ModelResource* model = foundResource<ModelResource>(modelHandle))
        for (int i = 0; i < kAttachments; ++i)
            attachmentTagIndex[i] = model->findPoint(attachmentTags[i]);
}

void UIModelWidget::updateSkin()
{
    if (!skinVar.isValid())
        return;
    const String name = skinVar.getString();
    if (name == shownSkin)
        return;
    shownSkin = name;
    if (!name.empty() && gResourceSystem)
        gResourceSystem->request(name, skinHandle, 0);
    else
        skinHandle = ResourceHandle();
    if (const Skin* skin = foundResource<Skin>(skinHandle))
        entity->setOverrideSkin(skin);
}

void UIModelWidget::updateScale()
{
    if (!scaleVar.isValid())
        return;
    const float value = scaleVar.getFloat();
    if (value == scale)
        return;
    scale = value;
    entity->setScale(scale);
    // The attachment's own factor is kept and multiplied: 0.5 with a scale of 2 gives 1.
    for (int i = 0; i < kAttachments; ++i)
        attachments[i]->setScale(attachmentScale[i] * scale);
}

void UIModelWidget::updateAttachments()
{
    for (int i = 0; i < kAttachments; ++i) {
        if (!attachmentVars[i].isValid())
            continue;
        const String name = attachmentVars[i].getString();
        if (name == shownAttachments[i])
            continue;
        shownAttachments[i] = name;
        if (!name.empty()) {
            attachments[i]->setModel(name);
            attachments[i]->playAnimationByName("idle", kAttachmentIdlePriority, 0, false, false);
        } else {
            attachments[i]->clearModel();
        }
    }
}

void UIModelWidget::update(float seconds)
{
    // The entities do not exist before finishSetup(), and the model, skin, scale and attachment
    // helpers rely on this test without repeating it.
    if (!entity)
        return;
    // The class goes first because it may write the model variable.
    updateClass();
    updateModel();
    updateSkin();
    updateScale();
    updateAttachments();
    applyAngles();
    entity->update(seconds);
    for (EntityClient* attachment : attachments)
        attachment->update(seconds);
}

void UIModelWidget::draw()
{
    if (!isVisible() || !entity || !gGraphicsSystem)
        return;
    GraphicsSystem& g = *gGraphicsSystem;
    g.setCamera(cameraTarget, cameraEye, zoom);
    if (clearBackground)
        g.clearBuffers();
    else if (clearDepth)
        g.clearDepth();
    g.clearRenderSurfaces();
    // The widget's own lights replace whatever the lighting system holds; without any, the lights
    // already there stay in effect.
    if (hasLights && gLightingSystem) {
        gLightingSystem->clearLights();
        for (const MWLight& light : lights)
            gLightingSystem->addLight(Position(-1, light.position), light.color, light.radius, 0);
    }
    entity->drawInWorld();
    for (int i = 0; i < kAttachments; ++i) {
        if (attachmentTagIndex[i] == -1)
            continue;
        Position3 at;
        Matrix3x3 rotation;
        entity->getTagTransform(attachmentTagIndex[i], at, rotation);
        attachments[i]->draw(at, rotation);
    }
    if (drawEffects && gEffectManager)
        gEffectManager->render();
    // The surfaces cleared above are drawn once the figure, its attachments and the effects are
    // done. Then the 2D state is set up again, since the widget is one of a menu.
    g.drawRenderSurfaces();
    g.begin2D();
    g.set2DRenderState();
}

void UIModelWidget::menuShown(bool firstShowing)
{
    UIWidget::menuShown(firstShowing);
    if (!entity)
        return;
    entity->setAlpha(1.0f);
    for (EntityClient* attachment : attachments)
        attachment->setAlpha(1.0f);
}

void UIModelWidget::menuHidden()
{
    UIWidget::menuHidden();
    if (!entity)
        return;
    // menuShown() undoes this by setting the alpha back to 1.
    entity->setAlpha(0.0f);
    for (EntityClient* attachment : attachments)
        attachment->setAlpha(0.0f);
}

bool UIModelWidget::usingEffects() const { return isVisible() && drawEffects; }
