// The model editor: one model on an empty stage with its own camera and one
// light, its animations played, stepped and turned, an attachment model hung
// on the current tag, and the model's tags picked, renamed, moved to other
// bones, pushed, turned, added, deleted and saved to the tag file in the
// user's asset override folder. Console commands (the "ModelEditor" menu's
// buttons and keys) and user variables drive it. One object lives for the
// whole run (gModelEditor).
#pragma once

#include "engine/core/Containers.h"
#include "engine/core/Math.h"
#include "engine/core/Position.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"
#include "engine/uservars/UserVarSystem.h"

class EntityClient;
class ModelResource;
class UIDropDownBox;
class UIMenu;
class UITextureList;
struct Info;

class ModelEditor {
public:
    static void create();
    // Start-up, after the menus: variables, commands, the bone list, the
    // camera, the widgets and the two entities.
    static void registerCommands();
    static void destroy();

    ModelEditor();
    ~ModelEditor();
    ModelEditor(const ModelEditor&) = delete;
    ModelEditor& operator=(const ModelEditor&) = delete;

    // The menu "ModelEditor", its two model lists and its bone box, again after a menu reload.
    void findWidgets();
    bool isActive() const { return active; }
    void setActive(bool run);
    void update(float seconds);
    void draw();

    // ----- model, animation and view
    void refreshModels();
    void resetModel();
    void selectAnimation();
    void stepAnimation(int step);
    void play();
    void playAnimationOnce();
    void stop();
    void stepFrame(int step);
    void updateFrameVar();
    void zoomBy(float step);
    void shift(float dz);
    void turn(float degrees);
    void scaleAttachment(float step);
    void setModelMode(int mode);

    // ----- tags
    void computeTagRange();
    void updateTagVars();
    void nextTag();
    void prevTag();
    void addTag();
    void deleteTag();
    // False, with a warning naming the model, when nothing was written.
    bool saveTags();
    void moveTag(const Vector3& worldStep);
    // The six move commands: 0 up, 1 down, 2 forward, 3 backwards, 4 left, 5 right.
    void moveTagBy(int move);
    void rotateTag(float yaw, float pitch, float roll);
    // The typed name and the chosen bone taken into the current tag.
    void applyTagEdits();

    // The shown model once loaded; null without one.
    ModelResource* getModel() const;
    ModelResource* getAttachmentModel() const;
    EntityClient* getModelEntity() const { return modelEntity; }
    EntityClient* getAttachmentEntity() const { return attachmentEntity; }
    float getZoom() const { return zoom; }
    float getAttachmentScale() const { return attachmentScale; }
    int getAnimation() const { return animation; }
    int getFrameCount() const { return frameCount; }
    bool isPlayingOnce() const { return playOnce; }
    int getCurrentTag() const { return currentTag; }
    int getFirstTag() const { return firstTag; }
    int getLastTag() const { return lastTag; }
    const Position3& getCameraTarget() const { return cameraTarget; }
    const Position3& getCameraEye() const { return cameraEye; }
    const Matrix3x3& getOrientation() const { return orientation; }
    UIMenu* getEditorMenu() const { return editorMenu; }

    // The bone names of the shown model, for the bone box.
    static void getBoneNames(Array<Info>& out);

private:
    void registerVariables();
    void startAnimation(int loopValue);

    bool active = false;
    UIMenu* editorMenu = nullptr;
    UITextureList* modelList = nullptr;
    UITextureList* attachmentList = nullptr;
    Position3 cameraTarget;
    Position3 cameraEye;
    Matrix3x3 orientation;
    String modelName;
    UserVarRef modelVar;
    ResourceHandle model;
    String attachmentName;
    UserVarRef attachmentVar;
    ResourceHandle attachmentModel;
    UserVarRef showAttachmentVar;
    float attachmentScale = 1.0f;
    UserVarRef attachmentScaleVar;
    float zoom = 1.0f;
    int animation = 0;
    UserVarRef animVar;
    int frameCount = 0;
    bool playOnce = false;
    UserVarRef frameVar;
    EntityClient* modelEntity = nullptr;
    EntityClient* attachmentEntity = nullptr;
    int currentTag = -1;
    int firstTag = -1;
    int lastTag = -1;
    UserVarRef tagNameVar;
    UserVarRef boneNameVar;
    UIDropDownBox* boneNameBox = nullptr;
};

extern ModelEditor* gModelEditor;
