// The named colours: the ColorType enumeration, its name table and the colour
// of each entry. Data files, menus, save files and the "^c" markup codes rely on
// this order; append only.
#pragma once

#include "engine/core/String.h"

// X(name, red, green, blue) for entries 0..147; entry 148 has no name.
// clang-format off
#define GV_NAMED_COLORS(X)                              \
    X(White, 1, 1, 1)                                   \
    X(Red, 1, 0, 0)                                     \
    X(Green, 0, 1, 0)                                   \
    X(Blue, 0, 0, 1)                                    \
    X(Grey, 0.502f, 0.502f, 0.502f)                     \
    X(Yellow, 1, 1, 0)                                  \
    X(Orange, 1, 0.647f, 0)                             \
    X(Purple, 0.502f, 0, 0.502f)                        \
    X(Cyan, 0, 1, 1)                                    \
    X(Pink, 1, 0.784f, 0.796f)                          \
    X(Black, 0, 0, 0)                                   \
    X(AliceBlue, 0.941f, 0.973f, 1)                     \
    X(AntiqueWhite, 0.98f, 0.922f, 0.843f)              \
    X(Aqua, 0, 1, 1)                                    \
    X(Aquamarine, 0.502f, 1, 0.831f)                    \
    X(Azure, 0.941f, 1, 1)                              \
    X(Beige, 0.961f, 0.961f, 0.863f)                    \
    X(Bisque, 1, 0.894f, 0.769f)                        \
    X(BlancheDalmond, 1, 0.922f, 0.804f)                \
    X(BlueViolet, 0.541f, 0.169f, 0.886f)               \
    X(Bronze, 0.72f, 0.53f, 0.04f)                      \
    X(Brown, 0.647f, 0.165f, 0.165f)                    \
    X(Burlywood, 0.871f, 0.722f, 0.529f)                \
    X(CadetBlue, 0.373f, 0.62f, 0.627f)                 \
    X(Chartreuse, 0.502f, 1, 0)                         \
    X(Chocolate, 0.824f, 0.412f, 0.118f)                \
    X(Copper, 0.72f, 0.53f, 0.04f)                      \
    X(Coral, 1, 0.502f, 0.314f)                         \
    X(CornflowerBlue, 0.392f, 0.584f, 0.929f)           \
    X(Cornsilk, 1, 0.973f, 0.863f)                      \
    X(Crimson, 0.863f, 0.078f, 0.235f)                  \
    X(DarkBlue, 0, 0, 0.545f)                           \
    X(DarkCyan, 0, 0.545f, 0.545f)                      \
    X(DarkGoldenrod, 0.722f, 0.525f, 0.043f)            \
    X(DarkGreen, 0, 0.392f, 0)                          \
    X(DarkGrey, 0.663f, 0.663f, 0.663f)                 \
    X(DarkKhaki, 0.741f, 0.718f, 0.42f)                 \
    X(DarkMagenta, 0.545f, 0, 0.545f)                   \
    X(DarkOliveGreen, 0.333f, 0.42f, 0.184f)            \
    X(DarkOrange, 1, 0.549f, 0)                         \
    X(DarkOrchid, 0.6f, 0.196f, 0.8f)                   \
    X(DarkRed, 0.545f, 0, 0)                            \
    X(DarkPink, 0.5f, 0, 0.25f)                         \
    X(DarkPurple, 0.5f, 0, 0.5f)                        \
    X(DarkSalmon, 0.914f, 0.588f, 0.478f)               \
    X(DarkSeaGreen, 0.553f, 0.737f, 0.561f)             \
    X(DarkSlateBlue, 0.282f, 0.239f, 0.545f)            \
    X(DarkSlateGrey, 0.184f, 0.31f, 0.31f)              \
    X(DarkTurquoise, 0, 0.871f, 0.82f)                  \
    X(DarkViolet, 0.58f, 0, 0.827f)                     \
    X(DarkYellow, 0.5f, 0.5f, 0)                        \
    X(DeepPink, 1, 0.078f, 0.576f)                      \
    X(DeepSkyBlue, 0, 0.749f, 1)                        \
    X(DimGrey, 0.412f, 0.412f, 0.412f)                  \
    X(DodgerBlue, 0.118f, 0.565f, 1)                    \
    X(FireBrick, 0.698f, 0.133f, 0.133f)                \
    X(FloralWhite, 1, 0.98f, 0.941f)                    \
    X(ForestGreen, 0.133f, 0.545f, 0.133f)              \
    X(Fuchsia, 1, 0, 1)                                 \
    X(Gainsboro, 0.863f, 0.863f, 0.863f)                \
    X(GhostWhite, 0.973f, 0.973f, 1)                    \
    X(Gold, 1, 0.843f, 0)                               \
    X(Goldenrod, 0.855f, 0.647f, 0.125f)                \
    X(GreenYellow, 0.678f, 1, 0.184f)                   \
    X(Honeydew, 0.941f, 1, 0.941f)                      \
    X(HotPink, 1, 0.412f, 0.706f)                       \
    X(IndianRed, 0.804f, 0.361f, 0.361f)                \
    X(Indigo, 0.294f, 0, 0.51f)                         \
    X(Ivory, 1, 1, 0.941f)                              \
    X(Khaki, 0.941f, 0.902f, 0.549f)                    \
    X(Lavender, 0.902f, 0.902f, 0.98f)                  \
    X(LavenderBlush, 1, 0.941f, 0.961f)                 \
    X(Lawngreen, 0.486f, 0.988f, 0)                     \
    X(LemonChiffon, 1, 0.98f, 0.804f)                   \
    X(LightBlue, 0.678f, 0.847f, 0.902f)                \
    X(LightCoral, 0.941f, 0.502f, 0.502f)               \
    X(LightCyan, 0.878f, 1, 1)                          \
    X(LightGoldenrod, 0.98f, 0.98f, 0.824f)             \
    X(LightGreen, 0.565f, 0.933f, 0.565f)               \
    X(LightGrey, 0.827f, 0.827f, 0.827f)                \
    X(LightPink, 1, 0.714f, 0.757f)                     \
    X(LightSalmon, 1, 0.627f, 0.478f)                   \
    X(LightSeaGreen, 0.125f, 0.698f, 0.667f)            \
    X(LightSkyBlue, 0.529f, 0.808f, 0.98f)              \
    X(LightSlateGrey, 0.467f, 0.533f, 0.6f)             \
    X(LightSteelBlue, 0.69f, 0.769f, 0.871f)            \
    X(LightYellow, 1, 1, 0.878f)                        \
    X(Lime, 0, 1, 0)                                    \
    X(LimeGreen, 0.196f, 0.804f, 0.196f)                \
    X(Linen, 0.98f, 0.941f, 0.902f)                     \
    X(Magenta, 1, 0, 1)                                 \
    X(Maroon, 0.502f, 0, 0)                             \
    X(MediumAquamarine, 0.4f, 0.804f, 0.667f)           \
    X(MediumBlue, 0, 0, 0.804f)                         \
    X(MediumOrchid, 0.729f, 0.333f, 0.827f)             \
    X(MediumPurple, 0.576f, 0.439f, 0.859f)             \
    X(MediumSeaGreen, 0.235f, 0.702f, 0.443f)           \
    X(MediumSlateBlue, 0.482f, 0.408f, 0.933f)          \
    X(MediumSpringGreen, 0, 0.98f, 0.604f)              \
    X(MediumTurquoise, 0.282f, 0.82f, 0.8f)             \
    X(MediumVioletRed, 0.78f, 0.082f, 0.522f)           \
    X(MidnightBlue, 0.098f, 0.098f, 0.439f)             \
    X(MintCream, 0.961f, 1, 0.98f)                      \
    X(MistyRose, 1, 0.894f, 0.882f)                     \
    X(Moccasin, 1, 0.894f, 0.71f)                       \
    X(NavajoWhite, 1, 0.871f, 0.678f)                   \
    X(Navy, 0, 0, 0.502f)                               \
    X(OldLace, 0.992f, 0.961f, 0.902f)                  \
    X(OliveDrab, 0.42f, 0.557f, 0.137f)                 \
    X(OrangeRed, 1, 0.271f, 0)                          \
    X(Orchid, 0.855f, 0.439f, 0.839f)                   \
    X(PaleGoldenrod, 0.933f, 0.91f, 0.667f)             \
    X(PaleGreen, 0.596f, 0.984f, 0.596f)                \
    X(PaleTurquoise, 0.686f, 0.933f, 0.933f)            \
    X(PaleVioletRed, 0.859f, 0.439f, 0.576f)            \
    X(PapayaWhip, 1, 0.937f, 0.835f)                    \
    X(PeachPuff, 1, 0.855f, 0.725f)                     \
    X(Peru, 0.804f, 0.522f, 0.247f)                     \
    X(Plum, 0.867f, 0.627f, 0.867f)                     \
    X(PowderBlue, 0.69f, 0.878f, 0.902f)                \
    X(RosyBrown, 0.737f, 0.561f, 0.561f)                \
    X(RoyalBlue, 0.255f, 0.412f, 0.882f)                \
    X(SaddleBrown, 0.545f, 0.271f, 0.075f)              \
    X(Salmon, 0.98f, 0.502f, 0.447f)                    \
    X(SandyBrown, 0.957f, 0.643f, 0.376f)               \
    X(SeaGreen, 0.18f, 0.545f, 0.341f)                  \
    X(SeaShell, 1, 0.961f, 0.933f)                      \
    X(Sienna, 0.627f, 0.322f, 0.176f)                   \
    X(Silver, 0.753f, 0.753f, 0.753f)                   \
    X(SkyBlue, 0.529f, 0.808f, 0.922f)                  \
    X(SlateBlue, 0.416f, 0.353f, 0.804f)                \
    X(Snow, 1, 0.98f, 0.98f)                            \
    X(SpringGreen, 0, 1, 0.502f)                        \
    X(SteelBlue, 0.275f, 0.51f, 0.706f)                 \
    X(Tan, 0.824f, 0.706f, 0.549f)                      \
    X(Teal, 0, 0.502f, 0.502f)                          \
    X(Thistle, 0.847f, 0.749f, 0.847f)                  \
    X(Tomato, 1, 0.388f, 0.278f)                        \
    X(Turquoise, 0.251f, 0.878f, 0.816f)                \
    X(Violet, 0.933f, 0.51f, 0.933f)                    \
    X(Wheat, 0.961f, 0.871f, 0.702f)                    \
    X(Whitesmoke, 0.961f, 0.961f, 0.961f)               \
    X(YellowGreen, 0.604f, 0.804f, 0.196f)              \
    X(GreenRelationLike, 0.25f, 0.75f, 0)               \
    X(OrangeRelationDislike, 0.75f, 0.25f, 0)           \
    X(Pop, 0, 0, 0)                                     \
    X(None, 1, 1, 1)                                    \
    X(LightPurple, 1, 0, 1)
// clang-format on

// Colour of the unnamed last entry.
#define GV_UNNAMED_COLOR_RGB 0.75f, 0, 0

// An enumerator's value is its position in GV_NAMED_COLORS, counted from White at 0, so Red is 1
// and Black is 10. The same list is expanded again for the name table in ColorType.cpp and for the
// colours in ColorSystem's constructor, which is what lets one number index all three. Number,
// name and colour therefore cannot drift apart, but moving an entry moves all three at once and
// changes what a stored number means. The fixed int base gives the type the same range as int, so
// the index found by colorTypeFromName can simply be cast.
enum ColorType : int {
// Uses only the name and drops the three components: X(Red, 1, 0, 0) becomes kColorRed followed by
// a comma. The comma belongs to the macro because the list has no separators of its own, and it
// lets the unnamed entry follow directly. The name is pasted into an identifier here and turned
// into text in ColorType.cpp, so an entry can hold neither spaces nor punctuation, and
// MediumSeaGreen has to be written as one word when it is looked up.
#define GV_COLOR_ENUM(name, r, g, b) kColor##name,
    // Expands to kColorWhite = 0 through kColorLightPurple = 147 with no explicit numbers, so an
    // insertion renumbers everything behind it. A colour put in front of Black would take 10 and
    // push Black to 11, and a stored "^c010" would then show the new colour. Names have to differ,
    // since two equal ones would declare the same enumerator twice, but colours may repeat: Cyan
    // at 8 and Aqua at 13 have the same components and remain separate entries.
    GV_NAMED_COLORS(GV_COLOR_ENUM)
#undef GV_COLOR_ENUM
        kColorUnnamed, // 148, reached by index only
    // Has to stay last, because its value is the number of enumerators before it. It sizes mColors
    // and the name array, bounds the loop that fills the lookup map and is the upper limit in
    // ColorSystem's index checks. Both arrays are filled from the named list plus one element
    // written by hand, the unnamed colour and the empty name. Another enumerator added by hand
    // beside kColorUnnamed needs such an element in both places; without it the arrays still
    // compile and their last element silently keeps its default value.
    kColorTypeCount    // 149
};

// Stops the build when the list grows, shrinks or shifts None. The order of the entries before
// None has to be kept by hand, since swapping two of them leaves all three numbers as they are.
// None matters by itself because colorTypeFromName returns it for an unknown name, so such a name
// ends up as the code "^c146". Appending one colour after LightPurple gives it 148, moves the
// unnamed entry to 149 and raises the count to 150; the last two numbers here must then change
// too, and a stored 148 comes to mean the new colour.
static_assert(kColorNone == 146 && kColorUnnamed == 148 && kColorTypeCount == 149, "the colour table order is fixed");

// Quiet lookup, case-blind: an unknown name gives kColorNone; the empty name
// matches the unnamed last entry.
ColorType colorTypeFromName(const String& name);
