#pragma once
// The texts the menu screens build: the meta map's layout keys and the Lua dialog texts of its
// level buttons and photos, the player choice's call of "UpdatePlayerChoices", and the trophy
// panel's OK button and the hint panel's button. Every value
// inserted into Lua text is either a number or a name the program makes, but a hint's button
// action, which is Lua of the game's own hint files; profile names, which the player types, go
// in as escaped Lua string literals.

#include "core/foundation/TString.h"

#include <vector>

// The meta map's layout keys of a world's level or photo.
constexpr const char* kMetaMapLevelX = "w%d_lvl_%.02d_x";
constexpr const char* kMetaMapLevelY = "w%d_lvl_%.02d_y";
constexpr const char* kMetaMapPhotoX = "w%d_photo_%.02d_x";
constexpr const char* kMetaMapPhotoY = "w%d_photo_%.02d_y";
constexpr const char* kMetaMapPhotoLayer = "w%d_photo_%.02d_layer";
// The image of a world's photo.
constexpr const char* kMetaMapPhotoImage = "metamap/photo_%02d_%02d";

// One of the formats above with the world and the level or photo number.
OC50::TString MetaMapKey(const char* format, int world, int number);
// "lvl_btn_%d"
OC50::TString MetaMapLevelButtonName(int level);
// "photo_%02d"
OC50::TString MetaMapPhotoName(int photo);

// A radio button labelled "#<label>" whose command calls "SelectLevel(<level>)".
OC50::TString MetaMapLevelButtonText(const OC50::TString& name, int x, int y, const OC50::TString& graphics,
                                     const OC50::TString& font, int label, int level);
OC50::TString MetaMapPhotoText(const OC50::TString& name, int x, int y, const OC50::TString& image);

// The button "trophy_ok" at the point, whose command calls "TrophyButtonOkClick".
OC50::TString TrophyOkButtonText(int x, int y);
// The button "hint_button" at the point, whose command runs the hint's action: Lua text of the
// hint file, run as it stands (a text that is no Lua fails the whole dialog, logged).
OC50::TString HintButtonText(int x, int y, const OC50::TString& action);

// A Lua string literal that reads back as exactly the text's bytes.
OC50::TString LuaStringLiteral(const OC50::TString& text);
// "UpdatePlayerChoices( current, count, { 'name', ... } )" with the names as string literals.
OC50::TString UpdatePlayerChoicesText(int current, int count, const std::vector<OC50::TString>& names);
