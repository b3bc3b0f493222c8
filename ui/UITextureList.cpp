/*
 * Shows the textures or models of one folder as a scrolling column and writes the name of a
 * hovered or clicked one into user variables. The folder comes from the widget's own user
 * variable; fillElements lists it, sorts the names and requests a resource for each. Drawing,
 * hovering and clicking share getVisibleRange and elementAt, so the row marked under the mouse is
 * the one a click picks. The list is rebuilt when the folder value changes and on each menuShown
 * call, and each rebuild gives the scroll bar its new range.
 */
#include "ui/UITextureList.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ColorSystem.h"
#include "engine/core/ColorType.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "render/GraphicsSystem.h"
#include "render/model/ModelFiles.h"
#include "render/model/ModelResource.h"
#include "render/shaders/defs/ShaderDefinition.h"
#include "render/shaders/defs/ShaderSystem.h"
#include "ui/UIFolderCheck.h"
#include "ui/UIMenu.h"
#include "ui/UIScrollBar.h"
#include "ui/UISystem.h"

namespace {

Color colorAt(int index)
{
    // Without a color system, whatever index is asked for gives white.
    if (gColorSystem)
        return gColorSystem->getColor(index);
    return Color(1.0f, 1.0f, 1.0f);
}

// A place from a file may be huge or not a number; the screen's integers take it bounded.
int toPixel(float value)
{
    // Only a NaN differs from itself. It has to be caught here, since clamp would let it through
    // and its cast to int is undefined.
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, -1.0e6f, 1.0e6f));
}

} // namespace

UITextureList::UITextureList()
{
    canClick = true;
    // The outline is the image draw lays over the hovered texture.
    if (gShaderSystem)
        gShaderSystem->requestShader("Textures/skillOutline.tga", outlineImage, kShaderKindInterface);
}

UITextureList::~UITextureList() = default;

bool UITextureList::parseParm(const String& key, TokenParser& parser)
{
    const auto is = [&key](const char* name) { return key.compareNoCase(name) == 0; };
    if (is("elementSize"))
        elementSize = readPair(parser);
    else if (is("textureUserVar"))
        textureUserVar.registerVar(parser.getString(false), "");
    else if (is("textureUserVarAlt"))
        textureUserVarAlt.registerVar(parser.getString(false), "");
    else if (is("highlightUserVar"))
        highlightUserVar.registerVar(parser.getString(false), "");
    else if (is("useModels"))
        useModels = parser.getBool(false);
    else if (is("autoScaleModelSize"))
        autoScaleModelSize = parser.getFloat(false);
    else
        return UIWidget::parseParm(key, parser);
    return false;
}

String UITextureList::currentFolderValue() const { return userVar.isValid() ? userVar.getString() : String(); }

void UITextureList::fillElements()
{
    elements.clear();
    // Recorded before the folder is checked, so that a refused value also counts as seen and
    // update does not try it again each time.
    folder = currentFolderValue();
    // No separator is added, so the value has to bring its own slash: "/walls/" becomes
    // "Textures/walls" once the trailing slash is gone.
    directory = String(useModels ? "Models" : "Textures") + folder;
    FileSystem::removeTrailingSlash(directory);
    Array<String> names;
    // A refused folder leaves the names empty, and the steps below then produce an empty list and
    // an empty scroll range.
    if (folder_check::checkFolderValue(folder, refusedFolder, "TextureList")) {
        if (useModels) {
            if (gFileSystem)
                gFileSystem->listFiles(directory, "mdl", names, kDirAssets, false, false, false);
        } else {
            if (gFileSystem)
                gFileSystem->listFiles(directory, "ctx", names, kDirAssets, false, false, false);
            if (gShaderSystem)
                gShaderSystem->addDefinitionNamesInDirectory(directory, names);
        }
    }
    // Sorted after both texture sources are gathered, so that files and shader definitions form
    // one ordered list.
    std::sort(names.begin(), names.end());
    for (const String& name : names) {
        TextureListElement element;
        element.name = name;
        const String path = directory + "/" + name;
        if (useModels) {
            if (gResourceSystem)
                gResourceSystem->request(path, element.image, 0);
        } else if (gShaderSystem) {
            gShaderSystem->requestShader(path, element.image, kShaderKindVertexLit);
        }
        elements.push_back(element);
    }
    if (scrollBar)
        scrollBar->setRange(elements.count(), getVisibleRows());
}

int UITextureList::getVisibleRows() const
{
    // Written as negated comparisons so that NaN sizes are turned away along with zero and
    // negative ones.
    if (!(elementSize.y > 0.0f) || !(size.y > 0.0f))
        return 0;
    // Rows that fit only in part are not counted: a height of 300 with 68 per row, gap included,
    // gives 4.
    return static_cast<int>(std::min(size.y / (elementSize.y + kGap), 1.0e6f));
}

void UITextureList::getVisibleRange(int& first, int& last) const
{
    first = scrollBar ? scrollBar->getPosition() : 0;
    // The range includes last. From position 2 with 4 rows and 5 elements it is 2 to 4; with no
    // elements or no rows last falls below first, and loops over it do nothing.
    last = std::min(first + getVisibleRows() - 1, elements.count() - 1);
}

int UITextureList::elementAt(int, int y) const
{
    // Only the height matters, the x coordinate is ignored. With 68 per row, an offset of 140 lies
    // in row 2, and with the list scrolled to 3 that is element 5. The gap below an element counts
    // as part of it.
    const float offset = static_cast<float>(y) - getScreenPosition().y;
    if (offset < 0.0f || !(elementSize.y + kGap > 0.0f))
        return -1;
    int first = 0;
    int last = 0;
    getVisibleRange(first, last);
    const float row = std::floor(offset / (elementSize.y + kGap));
    // Checked before the cast, because a huge or NaN row has no int value.
    if (!(row < 1.0e6f))
        return -1;
    const int index = static_cast<int>(row) + first;
    // Places below the last visible element give -1, which callers must test before indexing.
    return index > last ? -1 : index;
}

float UITextureList::getModelScale(const TextureListElement& element) const
{
    if (!(autoScaleModelSize > 0.0f) || !gResourceSystem)
        return 1.0f;
    const auto* model = dynamic_cast<const ModelResource*>(gResourceSystem->getIfFound(element.image));
    if (!model || model->getAnimationCount() < 1)
        return 1.0f;
    const Animation* animation = model->getAnimation(0);
    const AnimationResource* frames = animation ? animation->getAnimationResource() : nullptr;
    // The first frame of the first animation stands for the model's size; 30 is used when its
    // frames cannot be had.
    const float radius = frames ? frames->getFrameRadius(0) : 30.0f;
    // Models are only ever shrunk: with a target of 50, a radius of 200 gives 0.25 and a radius of
    // 40 stays at 1. The division is reached only with a radius above the positive target, so
    // never with zero.
    return radius > autoScaleModelSize ? autoScaleModelSize / radius : 1.0f;
}

String UITextureList::resourceName(int index) const
{
    // Takes any index, including the -1 of elementAt, and answers an empty string for one outside
    // the list.
    if (index < 0 || index >= elements.count() || !gResourceSystem)
        return String();
    return gResourceSystem->getName(elements[static_cast<size_t>(index)].image);
}

void UITextureList::update(float)
{
    // This check comes before the hover test, so the list follows its folder even when the mouse
    // is elsewhere.
    if (currentFolderValue() != folder)
        fillElements();
    if (!highlightUserVar.isValid() || !isMouseOver() || !isVisible())
        return;
    int x = 0;
    int y = 0;
    getMousePosition(x, y);
    const int index = elementAt(x, y);
    // Nothing resets the variable here when the mouse leaves, so it keeps the last name hovered.
    if (index != -1)
        highlightUserVar.setString(resourceName(index));
}

void UITextureList::click(int button, bool down, int x, int y)
{
    if (!isVisible() || !down)
        return;
    const int index = elementAt(x, y);
    if (index == -1)
        return;
    // Button 0 and button 1 each have their own variable; one that was not set up makes its button
    // do nothing.
    if (button == 0 && textureUserVar.isValid())
        textureUserVar.setString(resourceName(index));
    else if (button == 1 && textureUserVarAlt.isValid())
        textureUserVarAlt.setString(resourceName(index));
}

// Lists the folder again even if its value is the same, which picks up files added since the last
// fill.
void UITextureList::menuShown(bool) { fillElements(); }

void UITextureList::setVisible(bool value)
{
    visible = value;
    if (scrollBar)
        scrollBar->setVisible(value);
}

void UITextureList::finishSetup()
{
    // Needs the menu that will take the bar, and keeps a repeated call from adding another.
    if (!menu || scrollBar)
        return;
    scrollBar = new UIScrollBar;
    scrollBar->placeAlongside(position, size);
    scrollBar->setDrawOrder(drawOrder + 1.0f);
    scrollBar->setHideIfNotNeeded(true);
    scrollBar->setParentWidget(this);
    scrollBar->setVisible(visible);
    menu->addWidget(scrollBar);
}

void UITextureList::draw()
{
    if (!isVisible() || !gGraphicsSystem)
        return;
    int hovered = -1;
    if (isMouseOver()) {
        int mx = 0;
        int my = 0;
        getMousePosition(mx, my);
        hovered = elementAt(mx, my);
    }
    const Vector2 p = getScreenPosition();
    float y = p.y;
    int first = 0;
    int last = 0;
    getVisibleRange(first, last);
    const Color white = colorAt(kColorWhite);
    GraphicsSystem& g = *gGraphicsSystem;
    for (int i = first; i <= last; ++i) {
        const TextureListElement& element = elements[static_cast<size_t>(i)];
        if (!useModels) {
            // Unlit: the textures are the map's, lit by the world's lights, which the screen has none of.
            g.drawImage(element.image, p.x, y, p.x + elementSize.x, y + elementSize.y, white, 1.0f, false, true, false,
                        false);
            // Drawn after the texture so that the outline lies on top of it.
            if (i == hovered)
                g.drawImage(outlineImage, p.x, y, p.x + elementSize.x, y + elementSize.y, white, 1.0f, false, false,
                            false, false);
        } else {
            g.drawUIModel(element.image, Vector2(p.x, y), elementSize, modelDirection, getModelScale(element));
            g.drawText(font, element.name, toPixel(p.x), toPixel(y), i == hovered ? colorAt(kColorGreen) : white, false,
                       1.0f);
        }
        // This step must equal the row height elementAt divides by, or the mouse would pick a
        // different element from the one drawn under it.
        y += elementSize.y + kGap;
    }
}
