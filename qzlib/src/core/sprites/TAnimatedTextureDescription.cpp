// The description files of animated textures: the XML form and the older binary ".anm" form.
#include "core/foundation/TFile.h"
#include "core/foundation/data_ranges.h"
#include "core/foundation/log.h"
#include "core/render/image_codecs.h"
#include "core/shell/TSettings.h"
#include "core/sprites/TAnimatedTexture.h"
#include "core/sprites/TKeyFramedAnimation.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace OC50 {

namespace {

std::atomic<int> gReadOldScript{-1};

// Places and sizes in a page image: no image is larger than the largest the engine reads.
constexpr int32_t kSide = static_cast<int32_t>(kMaxImageSide);
// A frame's or a keyframe's milliseconds: a minute is longer than any frame means.
constexpr int32_t kMaxFrameMs = 60000;

// A place or a size of the description, held to low..high; 0 when missing.
int32_t Pixels(TDataElement element, const char* name, int32_t low, int32_t high) {
    return RangedInt(element, name, low, std::max(low, high), 0);
}

// A frame's side of the page image, from its corner `at` to the image's side when the file gives
// one: a frame wider than its page would draw the page's neighbours and what lies past them.
int32_t FrameSide(TDataElement element, const char* name, int32_t at, int32_t imageSide) {
    return Pixels(element, name, 0, (imageSide > 0 ? imageSide : kSide) - at);
}

bool ContainsNoCase(std::string text, const char* part) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find(part) != std::string::npos;
}

// A frame's matrix: scale and turn, then the offset in pixels.
constexpr TDataRange kXformFactor{-1000.0, 1000.0};
constexpr TDataRange kXformOffset{-kSide, kSide};

// One number of a frame's matrix, held to its range; a piece of no number reads 0, as it always
// has, now named with the frame's file, element and text. The attribute is one value: its first
// bad piece is named (the line quotes the whole text), the others after it are not named again.
float XformNumber(TDataElement element, const std::string& piece, TDataRange range, bool* named) {
    return static_cast<float>(RangedPiece(element, "xform", piece.c_str(), range, 0.0, named));
}

// Up to six numbers, each the first after where the last space found left off (so two spaces in
// a row read the next number twice, as descriptions have always been read).
void ReadXform(TDataElement element, const char* text, float out[6]) {
    const std::string all(text);
    size_t position = 0;
    bool named = false;
    for (int i = 0; i < 6; ++i) {
        const size_t from = std::min(all.find_first_not_of(' ', position), all.size());
        const size_t to = std::min(all.find(' ', from), all.size());
        out[i] = XformNumber(element, all.substr(from, to - from), i < 4 ? kXformFactor : kXformOffset, &named);
        const size_t space = position + 1 <= all.size() ? all.find(' ', position + 1) : std::string::npos;
        if (space == std::string::npos)
            break;
        position = space;
    }
}

// Little-endian fields of an ".anm" file held in memory; any read past the end fails the read.
class AnmReader {
public:
    explicit AnmReader(std::string bytes) : mBytes(std::move(bytes)) {}

    size_t Left() const { return mBytes.size() - mAt; }
    bool Tag(const char* tag) {
        if (Left() < 4 || std::memcmp(mBytes.data() + mAt, tag, 4) != 0) return false;
        mAt += 4;
        return true;
    }
    bool Int(int32_t* out) {
        if (Left() < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(mBytes.data() + mAt);
        *out = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        mAt += 4;
        return true;
    }
    bool Float(float* out) {
        int32_t bits = 0;
        if (!Int(&bits)) return false;
        std::memcpy(out, &bits, sizeof(*out));
        return true;
    }
    bool Text(TString* out) {
        int32_t length = 0;
        if (!Int(&length)) return false;
        if (length <= 0) {
            *out = TString();
            return true;
        }
        if (static_cast<size_t>(length) > Left()) return false;
        *out = TString(mBytes.data() + mAt, length);
        mAt += static_cast<size_t>(length);
        return true;
    }

private:
    std::string mBytes;
    size_t mAt = 0;
};

// Names as a line lists them: the first few in quotes, then how many more of `total`; "none".
constexpr size_t kListedNames = 8;
std::string ListedNames(const std::vector<TString>& names, size_t total) {
    if (total == 0) return "none";
    std::string text;
    for (size_t i = 0; i < names.size() && i < kListedNames; ++i)
        text += (i > 0 ? ", \"" : "\"") + std::string(names[i].CStr()) + "\"";
    if (total > kListedNames) text += " and " + std::to_string(total - kListedNames) + " more";
    return text;
}

// The distinct names a timeline's keyframes carry, in their order, as a line lists them; empty
// when they carry none.
std::string KeyFrameNames(TKeyFramedAnimation& timeline) {
    std::set<TString> seen;
    std::vector<TString> names;
    for (auto it = timeline.GetKeyFrames().Begin(); const T2dKeyFrame* keyFrame = it->Get(); it->Next())
        if (keyFrame->name.IsNotEmpty() && seen.insert(keyFrame->name).second && names.size() < kListedNames)
            names.push_back(keyFrame->name);
    return seen.empty() ? std::string() : ListedNames(names, seen.size());
}

bool ReadWholeFile(const TString& name, std::string* out) {
    TFile* file = FileOpen(name, FileModeRead);
    if (file == nullptr) return false;
    char buffer[16384];
    for (unsigned got; (got = FileRead(file, buffer, sizeof(buffer))) > 0;) out->append(buffer, got);
    FileClose(file);
    return true;
}

}  // namespace

bool TAnimatedTexture::ReadOldScript() {
    int value = gReadOldScript.load();
    if (value < 0) {
        value = GetSettingBool(TString("animreadoldscript")) ? 1 : 0;
        gReadOldScript.store(value);
    }
    return value == 1;
}

void TAnimatedTexture::ForgetReadOldScript() { gReadOldScript.store(-1); }

bool TAnimatedTexture::ReadDescription(const TString& imageName, const TString& maskName) {
    // Copies: the readers overwrite the fields these may be.
    const TString image = imageName, mask = maskName;
    const bool old = ReadOldScript();
    const std::string whole = mData->assetName.CStr();
    const size_t mark = whole.find('?');
    const std::string proper = whole.substr(0, mark);
    const std::string options = mark == std::string::npos ? std::string() : whole.substr(mark);

    std::string file;
    for (const std::string& candidate : {proper, proper + ".xml", old ? proper + ".anm" : std::string()}) {
        if (!candidate.empty() && FileExists(TString(candidate.c_str()))) {
            file = candidate;
            break;
        }
    }
    if (file.empty()) return false;
    bool read = false;
    if (ContainsNoCase(file, ".xml"))
        read = ReadXmlDescription(TString(file.c_str()));
    else if (old && ContainsNoCase(file, ".anm"))
        read = ReadAnmDescription(TString(file.c_str()));
    if (!read) return false;
    mData->folder = GetAssetFolder(mData->assetName);
    if (image.IsNotEmpty()) mData->imageName = image;
    if (mask.IsNotEmpty()) mData->maskName = mask;
    mData->imageName += TString(options.c_str());
    return true;
}

bool TAnimatedTexture::ReadXmlDescription(const TString& file) {
    TDataDocument document;
    // A document that does not parse has no root, whatever TinyXML kept of it.
    TDataElement root = document.Load(file);
    mData->animations.clear();
    mData->place = TString();
    const TString& name = mData->assetName;

    if (root == nullptr) {
        WriteLog(TString::Format(TString("Animation %s does not contain a sequence node"), name));
        return false;
    }
    mData->descriptionName = root.KeyText("name");
    mData->descriptionSource = root.FileText("source");

    TDataElement img = root->FirstChildElement("img");
    if (img == nullptr) {
        WriteLog(TString::Format(TString("Animation %s does not contain an img node"), name));
        document.Refuse();
        return false;
    }
    if (img.Has("regx")) {
        mData->imageRegX = Pixels(img, "regx", -kSide, kSide);
        mData->imageRegY = Pixels(img, "regy", -kSide, kSide);
    }
    mData->imageW = img.HasText("w") ? Pixels(img, "w", 0, kSide) : 0;
    mData->imageH = img.HasText("h") ? Pixels(img, "h", 0, kSide) : 0;
    mData->imageName = img.FileText("name");
    mData->maskName = img.FileText("mask");

    TDataElement frameList = root->FirstChildElement("framelist");
    if (frameList == nullptr) {
        WriteLog(TString::Format(TString("Animation %s does not contain a framelist node"), name));
        document.Refuse();
        return false;
    }
    size_t count = 0;
    for (TDataElement e = frameList->FirstChildElement("frame"); e; e = e->NextSiblingElement("frame")) ++count;
    if (count == 0) {
        WriteLog(TString::Format(TString("Animation %s does not contain any frames!"), name));
        document.Refuse();
        return false;
    }

    std::vector<TAnimatedTextureFrame> frames(count);
    size_t i = 0;
    for (TDataElement e = frameList->FirstChildElement("frame"); e; e = e->NextSiblingElement("frame"), ++i) {
        TAnimatedTextureFrame& frame = frames[i];
        const TAnimatedTextureFrame* previous = i > 0 ? &frames[i - 1] : nullptr;
        const int32_t imageW = mData->imageW, imageH = mData->imageH;
        frame.x = FrameSide(e, "x", 0, imageW);
        frame.y = FrameSide(e, "y", 0, imageH);
        frame.w = FrameSide(e, "w", frame.x, imageW);
        frame.h = FrameSide(e, "h", frame.y, imageH);
        frame.name = e.KeyText("name");
        // A text of no number reads 0, as it always has; now named.
        if (e.HasText("alpha")) frame.alpha = RangedFloat(e, "alpha", TDataRange{0.0, 1.0}, 0.0f);
        if (e.Has("regx")) {
            frame.regx = Pixels(e, "regx", -kSide, kSide);
            frame.regy = Pixels(e, "regy", -kSide, kSide);
        } else if (previous != nullptr) {
            frame.regx = previous->regx;
            frame.regy = previous->regy;
        }
        if (e.Has("xform")) {
            ReadXform(e, e.ListText("xform").CStr(), frame.xform);
        } else if (previous != nullptr) {
            std::memcpy(frame.xform, previous->xform, sizeof(frame.xform));
        }
        for (TDataElement a = e->FirstChildElement("anchor"); a; a = a->NextSiblingElement("anchor"))
            frame.anchors.push_back(
                TFrameAnchor{a.KeyText("name"), Pixels(a, "x", -kSide, kSide), Pixels(a, "y", -kSide, kSide)});
    }
    mData->frames = std::move(frames);

    const std::shared_ptr<TAnimatedTexture> self = Self();
    if (TDataElement first = root->FirstChildElement("timeline")) {
        // The first timeline of a name counts, as the first of any element read by name does.
        std::map<TString, TDataElement> read;
        for (TDataElement t = first; t; t = t->NextSiblingElement("timeline")) {
            std::shared_ptr<TKeyFramedAnimation> timeline =
                ReadTimeline(t, static_cast<int32_t>(std::min<size_t>(mData->frames.size(), INT32_MAX)));
            const auto [earlier, added] = read.emplace(timeline->GetName(), t);
            if (!added) {
                WarnSecondOfName(earlier->second, t);
                continue;
            }
            timeline->SetTexture(self);
            mData->animations[timeline->GetName()] = std::move(timeline);
        }
    } else {
        MakeDefaultTimeline();
    }

    if (ReadOldScript()) {
        if (TDataElement script = root->FirstChildElement("script")) {
            mData->script = script.HasText("luascript") ? script.ScriptText("luascript") : script.ScriptText();
        }
    }
    mData->place = DataElementPlace(root);
    return true;
}

std::shared_ptr<TKeyFramedAnimation> TAnimatedTexture::ReadTimeline(TDataElement element, int32_t frames) {
    const TString name = element.HasText("name") ? element.KeyText("name") : TString("main");
    // 0 when missing: keyframes without a time then wait a millisecond each.
    const int32_t frameTime = element.HasText("frametime") ? RangedInt(element, "frametime", 0, kMaxFrameMs, 0) : 0;
    auto timeline = std::make_shared<TKeyFramedAnimation>(name, frameTime);
    std::vector<TDataElement> elements;
    for (TDataElement k = element->FirstChildElement("keyframe"); k; k = k->NextSiblingElement("keyframe")) {
        elements.push_back(k);
        T2dKeyFrame keyFrame;
        if (k.HasText("frame")) {
            keyFrame.type = T2dKeyFrame::kShowFrame;
            keyFrame.frame = RangedInt(k, "frame", 1, std::max(frames, 1), 1) - 1;
        }
        keyFrame.name = k.KeyText("name");
        // A jump's target is a keyframe's name or number, held to the keyframes as the jump runs.
        static const struct {
            const char* attribute;
            int32_t type;
            bool clearsFrame;
            TString (TDataElement::*read)(const char*) const;
        } kCommands[] = {{"jumpto", T2dKeyFrame::kJump, true, &TDataElement::KeyText},
                         {"switchtotimeline", T2dKeyFrame::kSwitch, true, &TDataElement::KeyText},
                         {"lua", T2dKeyFrame::kLua, false, &TDataElement::ScriptText},
                         {"comment", T2dKeyFrame::kComment, false, &TDataElement::QuotedText}};
        for (const auto& command : kCommands) {
            if (k.HasText(command.attribute)) {
                keyFrame.type = command.type;
                keyFrame.text = (k.*command.read)(command.attribute);
                if (command.clearsFrame) keyFrame.frame = 0;
                break;
            }
        }
        if (k.HasText("time"))
            keyFrame.time = k.KeyText("time") == TString("pause") ? T2dKeyFrame::kTimePause
                                                                  : RangedInt(k, "time", 0, kMaxFrameMs, 0);
        timeline->GetKeyFrames().PushBack(keyFrame);
    }
    // A jump to a label no keyframe carries goes to the first keyframe, so a loop still loops
    // from its start. The timeline's first such jump is named with the names its keyframes do
    // carry; any others are counted in that one line.
    int missing = 0;
    int first = 0;
    TString label;
    timeline->ResolveJumpTargets([&](int index, const TString& text) {
        if (missing++ == 0) {
            first = index;
            label = text;
        }
    });
    if (missing > 0 && static_cast<size_t>(first) < elements.size()) {
        const std::string names = KeyFrameNames(*timeline);
        const TString held =
            names.empty() ? TString::Format("timeline \"%s\" names none of its keyframes", name)
                          : TString::Format("timeline \"%s\" names its keyframes %s", name, names.c_str());
        const TString others =
            missing > 1 ? TString::Format("; %d more of its jumps name no keyframe it has", missing - 1) : TString();
        WarnDataElement(elements[static_cast<size_t>(first)],
                        TString::Format("Frame name not found: %s; %s; the jump goes to its first keyframe%s", label,
                                        held, others));
    }
    return timeline;
}

void TAnimatedTexture::NameMissingTimeline(const TString& name) {
    if (!Settled() || mData->place.IsEmpty()) return;
    std::vector<TString> held;
    for (const auto& [timeline, animation] : mData->animations) {
        if (held.size() == kListedNames) break;
        held.push_back(timeline);
    }
    WriteWarningOnce(TString::Format(
        "Warning: %s: holds no <timeline name=\"%s\"> for a sprite to play; its timelines are %s; the sprite stays "
        "on the frame it shows",
        mData->place, name, ListedNames(held, mData->animations.size()).c_str()));
}

void TAnimatedTexture::MakeDefaultTimeline() {
    auto timeline = std::make_shared<TKeyFramedAnimation>(TString("main"), 50);
    for (size_t i = 0; i < mData->frames.size(); ++i)
        timeline->GetKeyFrames().PushBack(
            T2dKeyFrame{T2dKeyFrame::kTimeDefault, static_cast<int32_t>(i), T2dKeyFrame::kShowFrame, {}, {}});
    timeline->RecomputeDuration();
    timeline->SetTexture(Self());
    mData->animations[TString("main")] = std::move(timeline);
}

bool TAnimatedTexture::ReadAnmDescription(const TString& file) {
    mData->place = TString();
    std::string bytes;
    if (!ReadWholeFile(file, &bytes)) return false;
    AnmReader in(std::move(bytes));
    int32_t ignored = 0, version = 0;
    TString name, source;
    if (!in.Tag("ANIM") || !in.Int(&ignored) || !in.Int(&version) || !in.Text(&name) || !in.Text(&source))
        return false;
    int32_t reg[2] = {0, 0}, size[2] = {0, 0};
    TString image, mask;
    if (!in.Tag("IMGN") || !in.Int(&reg[0]) || !in.Int(&reg[1]) || !in.Int(&size[0]) || !in.Int(&size[1])) return false;
    if (version == 1) {
        float unused = 0;
        for (int i = 0; i < 4; ++i)
            if (!in.Float(&unused)) return false;
    }
    int32_t count = 0;
    if (!in.Text(&image) || !in.Text(&mask) || !in.Tag("FRMS") || !in.Int(&count)) return false;
    // The smallest frame record: six integers, six floats, a name length and an anchor count.
    const size_t smallest = (version >= 2 ? 15u : 14u) * 4u;
    if (count < 0 || static_cast<size_t>(count) > in.Left() / smallest) return false;

    std::vector<TAnimatedTextureFrame> frames(static_cast<size_t>(count));
    for (TAnimatedTextureFrame& frame : frames) {
        if (!in.Int(&frame.regx) || !in.Int(&frame.regy) || !in.Int(&frame.x) || !in.Int(&frame.y) ||
            !in.Int(&frame.w) || !in.Int(&frame.h))
            return false;
        if (version >= 2 && !in.Float(&frame.alpha)) return false;
        for (float& value : frame.xform)
            if (!in.Float(&value)) return false;
        int32_t anchors = 0;
        if (!in.Text(&frame.name) || !in.Int(&anchors)) return false;
        // An anchor is at least two integers and a text length.
        if (anchors < 0 || static_cast<size_t>(anchors) > in.Left() / 12u) return false;
        frame.anchors.resize(static_cast<size_t>(anchors));
        for (TFrameAnchor& anchor : frame.anchors)
            if (!in.Int(&anchor.x) || !in.Int(&anchor.y) || !in.Text(&anchor.name)) return false;
    }

    // A script record cut short fails the read as any other field does.
    TString script;
    const bool hasScript = in.Tag("SCRP");
    if (hasScript && !in.Text(&script)) return false;

    mData->place = file;
    mData->descriptionName = name;
    mData->descriptionSource = source;
    mData->imageRegX = reg[0];
    mData->imageRegY = reg[1];
    mData->imageW = size[0];
    mData->imageH = size[1];
    mData->imageName = image;
    mData->maskName = mask;
    mData->frames = std::move(frames);
    if (hasScript) {
        mData->script = script;
    } else {
        MakeDefaultTimeline();
    }
    return true;
}

}  // namespace OC50
