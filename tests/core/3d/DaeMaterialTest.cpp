// Collada images, effects and materials as model parts draw them: the libraries read once at the
// first part, images taken by file name from the texture folder, the shading a technique picks,
// colours and the textured diffuse, sampler filters and address modes, and materials sharing
// their effect's object; then documents that name what is not there.
#include "core/3d/DaeTestSupport.h"
#include "core/3d/SceneTestSupport.h"
#include "core/3d/scene/T3dEffect.h"
#include "core/3d/scene/TDaeFile.h"
#include "core/3d/scene/TDaeReader.h"
#include "core/3d/scene/TDaeSampler.h"
#include "core/3d/scene/TModel.h"
#include "core/3d/scene/TSkeletalAnimation.h"
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TColor.h"
#include "core/foundation/file_map.h"
#include "core/render/TRenderState.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTexture.h"
#include "support/EngineText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// Geometry "G" with one triangle per material symbol, instanced by the scene with each symbol
// bound to the material of the same id (none bound without bind).
std::string LookDocument(const std::vector<std::string>& symbols, const std::string& libraries, bool bind = true) {
    // Triangles and bindings are built side by side, one of each per symbol. A symbol given twice
    // yields two triangle groups and so two parts of the model, which the test of shared effects
    // uses.
    std::string triangles;
    std::string instances;
    for (const std::string& symbol : symbols) {
        // The groups all draw the same three points, so the parts differ in nothing but their
        // material.
        triangles += "<triangles material=\"" + symbol +
                     "\" count=\"1\"><input semantic=\"VERTEX\" source=\"#GV\" offset=\"0\"/><p>0 1 2</p></triangles>";
        instances += "<instance_material symbol=\"" + symbol + "\" target=\"#" + symbol + "\"/>";
    }
    // Without bind the whole bind_material element is left out, not just emptied; the triangles
    // still carry their material symbols, but nothing ties these to a material.
    return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" + libraries +
           "<library_geometries><geometry id=\"G\"><mesh>" + daetest::PointSource("GP", "0 0 0 1 0 0 0 1 0", 3) +
           "<vertices id=\"GV\"><input semantic=\"POSITION\" source=\"#GP\"/></vertices>" + triangles +
           "</mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"S\"><node id=\"N\">"
           "<instance_geometry url=\"#G\">" +
           (bind ? "<bind_material><technique_common>" + instances + "</technique_common></bind_material>" : "") +
           "</instance_geometry></node></visual_scene></library_visual_scenes><scene><instance_visual_scene "
           "url=\"#S\"/></scene></COLLADA>";
}

std::string Effect(const std::string& id, const std::string& profile) {
    return "<effect id=\"" + id + "\"><profile_COMMON>" + profile + "</profile_COMMON></effect>";
}

std::string Technique(const std::string& shadings) { return "<technique sid=\"common\">" + shadings + "</technique>"; }

// The element name is the property being coloured: "diffuse" with four numbers gives a color
// element inside a diffuse element. The numbers are passed through unchecked, so a test can write
// too few of them or none.
std::string Color(const char* element, const std::string& numbers) {
    return std::string("<") + element + "><color>" + numbers + "</color></" + element + ">";
}

// A surface "<id>-surface" of the image and a sampler "<id>-sampler" of it with this body.
std::string SampledImage(const std::string& id, const std::string& image, const std::string& samplerBody) {
    // A texture reaches its image by three steps: the texture names the sampler's sid, the
    // sampler's source names the surface's sid, and the surface's init_from names the image's id.
    // For id "skin" the texture must therefore ask for "skin-sampler", not for "skin".
    return "<newparam sid=\"" + id + "-surface\"><surface type=\"2D\"><init_from>" + image +
           "</init_from></surface></newparam><newparam sid=\"" + id + "-sampler\"><sampler2D><source>" + id +
           "-surface</source>" + samplerBody + "</sampler2D></newparam>";
}

std::string TexturedLambert(const std::string& samplerSid) {
    // The diffuse holds a colour besides its texture, and one that is not white. A white result
    // then proves that the written colour gave way to the texture.
    return Technique("<lambert><diffuse><color>0.2 0.3 0.4 1</color><texture texture=\"" + samplerSid +
                     "\" texcoord=\"UV\"/></diffuse></lambert>");
}

std::string Material(const std::string& id, const std::string& effect) {
    return "<material id=\"" + id + "\"><instance_effect url=\"#" + effect + "\"/></material>";
}

// The libraries are passed in without their enclosing elements. An empty argument still writes an
// empty library, so "no images" here means an element without children.
std::string Libraries(const std::string& images, const std::string& effects, const std::string& materials) {
    return "<library_images>" + images + "</library_images><library_effects>" + effects +
           "</library_effects><library_materials>" + materials + "</library_materials>";
}

std::string Image(const std::string& id, const std::string& file) {
    return "<image id=\"" + id + "\"><init_from>" + file + "</init_from></image>";
}

// The effects of the model's parts, in order.
std::vector<std::shared_ptr<T3dEffect>> PartEffects(TModel& model) {
    // A part without an effect adds a null entry, which keeps index i of the result on part i. The
    // walk ends at the first position that holds no part.
    std::vector<std::shared_ptr<T3dEffect>> out;
    const auto& parts = model.GetMeshes();
    for (auto part = parts.Begin(); part->Get() != nullptr; part->Next())
        out.push_back(std::dynamic_pointer_cast<T3dEffect>(part->Get()->effect));
    return out;
}

// Those of the reader's first model; none without one.
std::vector<std::shared_ptr<T3dEffect>> PartEffects(TDaeReader& reader) {
    // The early return keeps Front from being called on an empty list; a test then fails on the
    // size of the result instead of crashing.
    if (reader.GetModels().Size() == 0) return {};
    return PartEffects(*reader.GetModels().Front());
}

// The image file a texture stands for: its name.
std::string TextureFile(const std::shared_ptr<TTexture>& texture) {
    // A missing texture gives an empty name, so a comparison with a file name fails without
    // dereferencing null.
    return texture ? qztest::Str(texture->GetName()) : std::string();
}

// Every pixel of the texture.
std::vector<uint32_t> Pixels(const std::shared_ptr<TTexture>& texture) {
    std::vector<uint32_t> pixels;
    void* bits = nullptr;
    int pitch = 0;
    // A null texture or a failed lock leaves the list empty. Callers compare with sixteen white
    // pixels, so neither case can pass for a match.
    if (!texture || !texture->Lock(&bits, &pitch, 1)) return pixels;
    // The pitch is counted in pixels here, not bytes, since it is added to an index of 32-bit
    // values. Rows may be longer than the width, so each row starts at y * pitch.
    for (uint32_t y = 0; y < texture->GetHeight(); ++y)
        for (uint32_t x = 0; x < texture->GetWidth(); ++x)
            pixels.push_back(static_cast<const uint32_t*>(bits)[y * static_cast<uint32_t>(pitch) + x]);
    texture->Unlock();
    return pixels;
}

// Stand-in textures need a device: the null one.
class DaeMaterialDrawing : public scenetest::SceneDrawing {};

}  // namespace

// One list of names feeds both tables, so each function also sees names meant for the other.
// Matching is exact, in case and spaces, and a name that is not known gives 1 in both: "WRAP" as a
// filter, "LINEAR" as an address mode, and "nearest" in either.
TEST(DaeMaterial, NameTables) {
    struct Case {
        const char* name;
        int32_t filter;
        int32_t wrap;
    };
    const Case cases[] = {{"NONE", 0, 0},        {"NEAREST", 0, 1},
                          {"LINEAR", 1, 1},      {"NEAREST_MIPMAP_NEAREST", 0, 1},
                          {"LINEAR_MIPMAP_NEAREST", 1, 1}, {"NEAREST_MIPMAP_LINEAR", 1, 1},
                          {"LINEAR_MIPMAP_LINEAR", 1, 1},  {"WRAP", 1, 1},
                          {"MIRROR", 1, 2},      {"CLAMP", 1, 0},
                          {"BORDER", 1, 0},      {"", 1, 1},
                          {"nearest", 1, 1},     {"LINEAR ", 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.filter, DaeFilterFromName(c.name)) << '"' << c.name << '"';
        EXPECT_EQ(c.wrap, DaeWrapFromName(c.name)) << '"' << c.name << '"';
    }
}

TEST_F(DaeMaterialDrawing, EffectsAsTheirPartsDrawThem) {
    // Each effect covers one question: all colours, a missing shininess, two shadings at once, a
    // filter, address modes, and a texture whose sampler does not exist.
    const std::string effects =
        Effect("phongFx", Technique("<phong>" + Color("diffuse", "0.5 0.25 0.125 1") + Color("ambient", "0.1 0.2 0.3 0.4") +
                                    Color("specular", "1 1 1 1") + Color("emission", "0 0 0.5 1") +
                                    "<shininess><float>20</float></shininess></phong>")) +
        Effect("constantFx", Technique("<constant>" + Color("emission", "1 0 0 1") + "</constant>")) +
        Effect("bothFx", Technique("<blinn>" + Color("diffuse", "0 1 0 1") + "</blinn><lambert>" +
                                   Color("diffuse", "1 0 0 1") + "</lambert>")) +
        Effect("texFx",
               SampledImage("skin", "skinImage", "<magfilter>NEAREST</magfilter>") + TexturedLambert("skin-sampler")) +
        Effect("wrapFx", SampledImage("w", "skinImage",
                                      "<wrap_s>MIRROR</wrap_s><wrap_t>BORDER</wrap_t><minfilter>NEAREST</minfilter>") +
                             TexturedLambert("w-sampler")) +
        Effect("nothingFx", TexturedLambert("nowhere"));
    // The material ids equal the symbols passed to LookDocument, which binds by that equality.
    // "phong2" is a second material of the first effect.
    const std::string materials = Material("phong", "phongFx") + Material("constant", "constantFx") +
                                  Material("both", "bothFx") + Material("tex", "texFx") + Material("wrap", "wrapFx") +
                                  Material("nothing", "nothingFx") + Material("phong2", "phongFx");
    daetest::ParsedDae parsed(LookDocument({"phong", "constant", "both", "tex", "wrap", "nothing", "phong2"},
                                           Libraries(Image("skinImage", "Skin.png"), effects, materials)));
    ASSERT_TRUE(parsed.reader->IsSuccess());
    // The entries follow the list of symbols: 0 phong, 1 constant, 2 both, 3 tex, 4 wrap, 5
    // nothing, 6 phong2. Moving a symbol moves the indices used in the rest of the test.
    const auto fx = PartEffects(*parsed.reader);
    ASSERT_EQ(7u, fx.size());
    for (std::size_t i = 0; i < fx.size(); ++i) {
        ASSERT_NE(nullptr, fx[i]) << i;
        EXPECT_EQ(1, fx[i]->GetCullMode()) << i << ": both faces drawn";
    }

    // Shade modes, and lambert read before blinn.
    EXPECT_EQ(2, fx[0]->GetShadeMode());
    EXPECT_EQ(1, fx[1]->GetShadeMode());
    EXPECT_EQ(2, fx[2]->GetShadeMode());
    // In "bothFx" blinn is written first with green and lambert second with red. Red therefore
    // shows that the reader's own order decides, not the order in the document.
    EXPECT_EQ(TColor(1, 0, 0, 1), fx[2]->GetMaterial().diffuse) << "lambert wins over blinn";

    // Colours and the power as written; absent ones 0.
    const TMaterial& phong = fx[0]->GetMaterial();
    EXPECT_EQ(TColor(0.5f, 0.25f, 0.125f, 1), phong.diffuse);
    EXPECT_EQ(TColor(0.1f, 0.2f, 0.3f, 0.4f), phong.ambient);
    EXPECT_EQ(TColor(1, 1, 1, 1), phong.specular);
    EXPECT_EQ(TColor(0, 0, 0.5f, 1), phong.emissive);
    EXPECT_EQ(20.0f, phong.power);
    // The constant shading gives only an emission, so its power and diffuse show the values left
    // for what the document does not mention.
    EXPECT_EQ(0.0f, fx[1]->GetMaterial().power);
    EXPECT_EQ(TColor(), fx[1]->GetMaterial().diffuse);

    // A textured diffuse is white and takes the sampler's texture, filter and address modes.
    EXPECT_EQ(TColor(1, 1, 1, 1), fx[3]->GetMaterial().diffuse);
    ASSERT_NE(nullptr, fx[3]->GetTexture());
    // The folder comes from where the document is, here under "models/", with "textures/" added;
    // the image element itself gives only "Skin.png".
    EXPECT_EQ("models/textures/Skin.png", TextureFile(fx[3]->GetTexture()));
    EXPECT_EQ(0, fx[3]->GetFilter());
    // This sampler states no address modes, and leaving them out gives 1, the same value as for
    // "WRAP".
    EXPECT_EQ(1, fx[3]->GetAddressU());
    EXPECT_EQ(1, fx[3]->GetAddressV());
    EXPECT_EQ(fx[3]->GetTexture(), fx[4]->GetTexture()) << "one image, one texture";
    // The sampler's minfilter of NEAREST would give 0. The 1 is what a sampler without a magfilter
    // gets.
    EXPECT_EQ(1, fx[4]->GetFilter()) << "minfilter is not read";
    // MIRROR on s gives 2 for U and BORDER on t gives 0 for V; the two differ so that swapped
    // directions would be noticed.
    EXPECT_EQ(2, fx[4]->GetAddressU());
    EXPECT_EQ(0, fx[4]->GetAddressV());

    // A texture naming no sampler: no texture, and -1 for the filter and both address modes.
    EXPECT_EQ(TColor(1, 1, 1, 1), fx[5]->GetMaterial().diffuse);
    EXPECT_EQ(nullptr, fx[5]->GetTexture());
    // No row of the name tables gives -1, so it marks that no sampler was found at all. A sampler
    // that exists but leads to no image keeps its ordinary values instead, as the odd looks
    // fixture shows.
    EXPECT_EQ(-1, fx[5]->GetFilter());
    EXPECT_EQ(-1, fx[5]->GetAddressU());
    EXPECT_EQ(-1, fx[5]->GetAddressV());

    // Two materials of one effect draw with one object.
    EXPECT_EQ(fx[0], fx[6]);
}

TEST_F(DaeMaterialDrawing, ImagesComeFromTheTextureFolderByFileName) {
    // A file that exists is the registered texture of its name (no loader runs here to find
    // that it is no image); for the others a white stand-in, registered under the name like a
    // loaded texture, and one line naming the image and the document.
    const std::string png = "not really a png";
    // Only this one file is registered; the other names in the table lead to no file.
    RegisterMemoryFile("chars/textures/Found.png", png.data(), static_cast<unsigned>(png.size()));
    struct Case {
        const char* initFrom;
        const char* texture;
        bool standIn;
        bool line;
    };
    const Case cases[] = {
        {"C:\\art\\Skin.png", "chars/textures/Skin.png", true, true},
        {"Skin.png", "chars/textures/Skin.png", true, false},  // the stand-in, found registered
        {"../maps/Skin.tga", "chars/textures/Skin.tga", true, true},
        {"../../etc/passwd", "chars/textures/passwd", true, true},
        {"file:///art/Found.png", "chars/textures/Found.png", false, false},
    };
    std::vector<std::shared_ptr<TTexture>> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initFrom);
        // Emptying the log first means that the lines taken after parsing belong to this document
        // alone.
        log.Take();
        daetest::ParsedDae parsed(
            LookDocument({"m"}, Libraries(Image("img", c.initFrom),
                                          Effect("fx", SampledImage("s", "img", "") + TexturedLambert("s-sampler")),
                                          Material("m", "fx")),
                         true),
            "chars/hero");
        const auto fx = PartEffects(*parsed.reader);
        ASSERT_EQ(1u, fx.size());
        ASSERT_NE(nullptr, fx[0]);
        const std::shared_ptr<TTexture> texture = fx[0]->GetTexture();
        ASSERT_NE(nullptr, texture);
        kept.push_back(texture);
        EXPECT_EQ(c.texture, TextureFile(texture));
        EXPECT_EQ(TTexture::Find(TString(c.texture)), texture);
        const std::vector<std::string> lines = log.Take();
        // The whole list is compared, so a second warning for the same image would fail as well as
        // a missing one.
        if (c.line) {
            EXPECT_EQ(std::vector<std::string>{"Warning: Collada document chars/hero: image \"img\" (" +
                                               std::string(c.texture) + ") cannot be loaded; a white stand-in is drawn"},
                      lines);
        }
        if (!c.standIn) {
            // The file's bytes are no picture, so no pixels are read for it; the name in the
            // texture's data is compared instead.
            EXPECT_EQ(TString(c.texture), TSurfaceTexture::Cast(texture.get())->GetData()->name);
            continue;
        }
        EXPECT_EQ(TAsset::kLoaded, texture->GetLoadState());
        EXPECT_EQ(std::vector<uint32_t>(16, 0xFFFFFFFFu), Pixels(texture));
        if (!c.line) {
            EXPECT_EQ(std::vector<std::string>{}, lines);
        }
    }
    EXPECT_EQ(kept[0], kept[1]);
    // White again after the device is lost and reset between frames, as the engine's device
    // callbacks go.
    renderer->End3d();
    renderer->EndDraw(1);
    // The assets are released before the device is reset and restored only after it. No file
    // stands behind this texture, so its white pixels have to be made anew rather than loaded
    // again.
    assets.ReleaseAll();
    ResetLostDevice();
    assets.RestoreAll();
    // The frame closed above is opened again in the opposite order, drawing first and then 3D,
    // before the texture is locked.
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    EXPECT_EQ(std::vector<uint32_t>(16, 0xFFFFFFFFu), Pixels(kept[0]));
    ShutdownFileSystem();
}

TEST(DaeMaterial, LibrariesAreReadAtTheFirstPartOnly) {
    TAssetManager assets;
    const std::string png = "not really a png";
    RegisterMemoryFile("models/textures/Read.png", png.data(), static_cast<unsigned>(png.size()));
    // Only the image library has content. A texture registered under the image's name is therefore
    // the sign that the libraries were read, although no effect ever asks for it.
    const std::string libraries = Libraries(Image("img", "Read.png"), "", "");
    {
        // No part binds a material: the libraries are still read, at the first part.
        daetest::ParsedDae parsed(LookDocument({"a", "b"}, libraries, false));
        // The document must still exist when the texture is looked up, since the next block
        // expects the name to be free again once this document is gone.
        ASSERT_EQ(1u, parsed.reader->GetModels().Size());
        EXPECT_NE(nullptr, TTexture::Find(TString("models/textures/Read.png")));
    }
    {
        // A document whose scene instances no mesh reads none of them.
        const std::string text = "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" + libraries + "</COLLADA>";
        daetest::ParsedDae parsed(text);
        // The same image library is present, but there is no geometry and no scene, so no part
        // ever triggers the reading. The first document ended with its block and leaves no texture
        // to be found here.
        EXPECT_EQ(nullptr, TTexture::Find(TString("models/textures/Read.png")));
    }
    // Two parts of one material share the effect made at the first part.
    daetest::ParsedDae twice(LookDocument(
        {"m", "m"}, Libraries("", Effect("fx", Technique("<phong/>")), Material("m", "fx"))));
    const auto fx = PartEffects(*twice.reader);
    ASSERT_EQ(2u, fx.size());
    ASSERT_NE(nullptr, fx[0]);
    // Both parts name the same material, so the second takes the object already made instead of
    // building an equal one; the comparison is of pointers, not of contents.
    EXPECT_EQ(fx[0], fx[1]);
    ShutdownFileSystem();
}

TEST(DaeMaterial, DocumentsThatNameWhatIsNotThere) {
    TAssetManager assets;
    struct Case {
        const char* what;
        std::string effect;
        std::string material;
        bool effectMade;
    };
    // Rows with false break the way from material to shading: a missing link, a profile that is
    // not read, or an unknown shading. In the last two rows only the texture leads nowhere, and
    // the effect is still made.
    const Case cases[] = {
        {"no technique", Effect("fx", ""), Material("m", "fx"), false},
        {"no profile_COMMON", "<effect id=\"fx\"><profile_GLSL>" + Technique("<phong/>") + "</profile_GLSL></effect>",
         Material("m", "fx"), false},
        {"an unknown shading", Effect("fx", Technique("<cel/>")), Material("m", "fx"), false},
        {"two techniques: the first", Effect("fx", Technique("<constant/>") + Technique("<phong/>")), Material("m", "fx"),
         true},
        {"no instance_effect", Effect("fx", Technique("<phong/>")), "<material id=\"m\"/>", false},
        {"an effect not there", Effect("fx", Technique("<phong/>")), Material("m", "other"), false},
        {"a surface without init_from, a sampler without source",
         Effect("fx", "<newparam sid=\"s\"><surface type=\"2D\"/></newparam><newparam sid=\"t\"><sampler2D/></newparam>" +
                          TexturedLambert("t")),
         Material("m", "fx"), true},
        {"an image without init_from and one named \"\"",
         Effect("fx", "<image id=\"i\"/>" + Image("e", "") + SampledImage("s", "e", "") + TexturedLambert("s-sampler")),
         Material("m", "fx"), true},
    };
    for (const Case& c : cases) {
        daetest::ParsedDae parsed(LookDocument({"m"}, Libraries("", c.effect, c.material)));
        ASSERT_NE(nullptr, parsed.reader) << c.what;
        // A name that leads nowhere never fails the document, whichever row it is.
        EXPECT_TRUE(parsed.reader->IsSuccess()) << c.what;
        const auto fx = PartEffects(*parsed.reader);
        // The part is there even without an effect, holding null in its place, so the geometry
        // does not depend on its material.
        ASSERT_EQ(1u, fx.size()) << c.what;
        EXPECT_EQ(c.effectMade, fx[0] != nullptr) << c.what;
    }
    daetest::ParsedDae two(LookDocument({"m"}, Libraries("", Effect("fx", Technique("<constant/>") + Technique("<phong/>")),
                                                         Material("m", "fx"))));
    // Constant gives 1 and phong gives 2, so the value tells which of the two techniques was
    // taken.
    EXPECT_EQ(1, PartEffects(*two.reader)[0]->GetShadeMode()) << "the first technique";

    // Colours of two numbers or no number, a shininess of no number.
    daetest::ParsedDae odd(LookDocument(
        {"m"}, Libraries("", Effect("fx", Technique("<phong>" + Color("diffuse", "0.5 0.25") + Color("ambient", "nan") +
                                                    Color("specular", "abc 1") +
                                                    "<shininess><float>abc</float></shininess></phong>")),
                         Material("m", "fx"))));
    const auto fx = PartEffects(*odd.reader);
    ASSERT_NE(nullptr, fx[0]);
    // Numbers that are absent count as 0, alpha included: two numbers fill red and green, and the
    // rest stays 0.
    EXPECT_EQ(TColor(0.5f, 0.25f, 0, 0), fx[0]->GetMaterial().diffuse);
    // A word that is no number counts as 0 but keeps its place, so in "abc 1" the 1 lands in green
    // and not in red.
    EXPECT_EQ(TColor(0, 1, 0, 0), fx[0]->GetMaterial().specular);
    EXPECT_EQ(0.0f, fx[0]->GetMaterial().power);
    ShutdownFileSystem();
}

TEST(DaeMaterial, TheOddLooksFixture) {
    TAssetManager assets;
    const std::string text = daetest::Fixture("oddlooks.dae");
    RegisterMemoryFile("odd/looks.dae", text.data(), static_cast<unsigned>(text.size()));
    const auto container = std::make_shared<TDaeFile>(TString("odd/looks.dae"));
    // The load succeeds although parts of this document name materials and effects that cannot be
    // resolved.
    EXPECT_TRUE(container->DoLoad());
    ASSERT_EQ(1u, container->GetModels().Size());
    const auto fx = PartEffects(*container->GetModels().Front());
    ASSERT_EQ(4u, fx.size());
    EXPECT_EQ(nullptr, fx[0]) << "a material without instance_effect";
    ASSERT_NE(nullptr, fx[1]);
    EXPECT_EQ(1, fx[1]->GetShadeMode()) << "the first of two techniques";
    EXPECT_EQ(TColor(1, 0, 0, 0), fx[1]->GetMaterial().emissive);
    ASSERT_NE(nullptr, fx[2]);
    EXPECT_EQ(nullptr, fx[2]->GetTexture()) << "a sampler naming no surface";
    // The sampler was found here and only its surface is missing, so the filter and address modes
    // hold the ordinary 1. This differs from a texture whose sampler does not exist, which gives
    // -1.
    EXPECT_EQ(1, fx[2]->GetFilter());
    EXPECT_EQ(1, fx[2]->GetAddressU());
    // Only the diffuse takes a texture. A specular given as a texture has no colour to read and
    // ends up as if it had been left out.
    EXPECT_EQ(TColor(), fx[2]->GetMaterial().specular) << "a texture outside diffuse";
    EXPECT_EQ(0.0f, fx[2]->GetMaterial().power);
    EXPECT_EQ(nullptr, fx[3]) << "an effect not there";

    ASSERT_EQ(1u, container->GetAnimations().Size());
    const auto animation = std::dynamic_pointer_cast<TSkeletalAnimation>(container->GetAnimations().Front());
    ASSERT_NE(nullptr, animation);
    // The same file also holds animations, so one load fills both lists of the container. An empty
    // bone name and one containing a slash come through here as they do in the animation tests.
    ASSERT_EQ(3u, animation->GetChannels().size());
    EXPECT_EQ("", qztest::Str(animation->GetChannels()[0].boneName));
    EXPECT_EQ("a/matrix", qztest::Str(animation->GetChannels()[1].boneName));
    EXPECT_EQ("Hip", qztest::Str(animation->GetChannels()[2].boneName));
    EXPECT_FLOAT_EQ(1.0f, animation->GetDuration());
    ShutdownFileSystem();
}
