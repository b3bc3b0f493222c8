// A menu widget that shows a model of its own: a main figure with a skin, a
// scale and a turn, up to eight models hung on its bones or tags, each named
// by a user variable, drawn with the widget's own camera and lights. Its
// entities belong to the widget and to no game.
#pragma once

#include "engine/core/Color.h"
#include "engine/core/Containers.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"
#include "ui/UIWidget.h"

class EntityClient;

struct MWLight {
    Vector2 position;
    Color color;
    float radius = 0.0f;

    MWLight() : position(0.0f, 0.0f), color(0.0f, 0.0f, 0.0f) {}
};

class UIModelWidget : public UIWidget {
public:
    static constexpr int kAttachments = 8;

    UIModelWidget();
    ~UIModelWidget() override;
    // The entities are owned: a copy would share them.
    UIModelWidget(const UIModelWidget&) = delete;
    UIModelWidget& operator=(const UIModelWidget&) = delete;

    void draw() override;
    void update(float seconds) override;
    void menuShown(bool firstShowing) override;
    void menuHidden() override;
    void finishSetup() override;
    bool parseParm(const String& key, TokenParser& parser) override;
    bool usingEffects() const override;

    void addLight(const Vector2& position, const Color& color, float radius);
    void applyAngles();

    // "ModelWidget" in the widget factory.
    static void registerWidgetClass();

    EntityClient* getEntity() const { return entity; }
    EntityClient* getAttachment(int i) const { return attachments[i]; }
    const ResourceHandle& getModelHandle() const { return modelHandle; }
    int getAttachmentTagIndex(int i) const { return attachmentTagIndex[i]; }
    const String& getAttachmentTag(int i) const { return attachmentTags[i]; }
    float getAttachmentScale(int i) const { return attachmentScale[i]; }
    float getScale() const { return scale; }
    float getZoom() const { return zoom; }
    const Vector3& getAngles() const { return angles; }
    const Position3& getModelPosition() const { return modelPosition; }
    bool getClearBackground() const { return clearBackground; }
    bool getClearDepth() const { return clearDepth; }
    bool getDrawEffects() const { return drawEffects; }
    bool getHasLights() const { return hasLights; }
    const Array<MWLight>& getLights() const { return lights; }

private:
    void updateClass();
    void updateModel();
    void updateSkin();
    void updateScale();
    void updateAttachments();

    EntityClient* entity = nullptr;
    UserVarRef classVar;
    String shownClass;
    UserVarRef modelVar;
    String shownModel;
    ResourceHandle modelHandle;
    UserVarRef skinVar;
    String shownSkin;
    ResourceHandle skinHandle;
    UserVarRef scaleVar;
    float scale = 1.0f;
    UserVarRef angleVar;
    Vector3 angles{45.0f, 0.0f, 0.0f};
    Position3 modelPosition;
    Position3 cameraTarget;
    Position3 cameraEye;
    float zoom = 1.0f;
    EntityClient* attachments[kAttachments] = {};
    UserVarRef attachmentVars[kAttachments];
    String shownAttachments[kAttachments];
    String attachmentTags[kAttachments];
    int attachmentTagIndex[kAttachments];
    float attachmentScale[kAttachments];
    bool clearBackground = false;
    bool clearDepth = false;
    bool drawEffects = false;
    bool hasLights = false;
    Array<MWLight> lights;
};
