/*
 * Copies a loaded XML document of the sound table into plain records. The root's tag picks one of
 * two layouts, and every child and grandchild is kept together with its tag, so that wrong tags
 * can be rejected later. Key strings are interned once, in a function-local static shared by both
 * readers. LoadSoundTable loads the file and then hands the root to ReadSoundTable.
 */
#include "engine/sound/SoundTableXml.h"

#include <optional>
#include <type_traits>

#include "engine/sound/SoundTable.h"
#include "engine/xml/enXml.h"

namespace {

// Keys interned once.
struct tSoundTableKeys
{
    // "Name" serves sounds, categories and events alike; "iVolume" and "fPitch" each appear twice
    // with the same text, once as category attributes (volume, pitch) and once as event
    // sub-parameters (eventVolume, floatPitch).
    hashstring name = "Name", fileName = "FileName", volume = "iVolume", pitch = "fPitch";
    hashstring filesList = "sFilesList", playMode = "iPlayMode", loop = "bLoop";
    hashstring singlePlayback = "iSinglePlaybackIs", parameters = "iPlaybackParametersAre";
    hashstring randomization = "iApplyRandomizationMode", eventVolume = "iVolume";
    hashstring volumeRandomization = "iVolumeRandomization", pan = "iPan";
    hashstring intPitch = "iPitch", floatPitch = "fPitch";
    hashstring intPitchRandomization = "iPitchRandomization", floatPitchRandomization = "fPitchRandomization";
    hashstring limit = "bLimitPlayback", maxPlaybacks = "iMaxPlaybacks", suppress = "iSuppressMethod";
    hashstring fadeIn = "iFadeIn", fadeOut = "iFadeOut";
};

const tSoundTableKeys& Keys()
{
    static const tSoundTableKeys s_keys;
    return s_keys;
}

// Assigns `out` only when the sub-parameter is found, so an absent key stays std::nullopt and the
// caller can tell "not given" from zero. Floats go through the float getter, every other type
// through the int getter.
template <class T>
void ReadOptional(const enXml& element, const hashstring& key, std::optional<T>& out)
{
    T value{};
    bool found = false;
    if constexpr (std::is_same<T, float>::value) {
        found = element.GetFloatSubParameter(key, value);
    } else {
        found = element.GetIntSubParameter(key, value);
    }
    if (found) {
        out = value;
    }
}

void ReadEvent(const enXml& element, tSoundEventRecord& record)
{
    const tSoundTableKeys& k = Keys();
    // These getters write straight into the record without checking whether the key was found;
    // only the four pitch values go through ReadOptional.
    element.GetStringAttribute(k.name, record.sName);
    element.GetStringSubParameter(k.filesList, record.sFilesList);
    element.GetIntSubParameter(k.playMode, record.iPlayMode);
    element.GetBoolSubParameter(k.loop, record.bLoop);
    element.GetIntSubParameter(k.singlePlayback, record.iSinglePlaybackIs);
    element.GetIntSubParameter(k.parameters, record.iPlaybackParametersAre);
    element.GetIntSubParameter(k.randomization, record.iApplyRandomizationMode);
    element.GetIntSubParameter(k.eventVolume, record.iVolume);
    element.GetIntSubParameter(k.volumeRandomization, record.iVolumeRandomization);
    element.GetIntSubParameter(k.pan, record.iPan);
    ReadOptional(element, k.intPitch, record.iPitch);
    ReadOptional(element, k.floatPitch, record.fPitch);
    ReadOptional(element, k.intPitchRandomization, record.iPitchRandomization);
    ReadOptional(element, k.floatPitchRandomization, record.fPitchRandomization);
    element.GetBoolSubParameter(k.limit, record.bLimitPlayback);
    element.GetIntSubParameter(k.maxPlaybacks, record.iMaxPlaybacks);
    element.GetIntSubParameter(k.suppress, record.iSuppressMethod);
    element.GetIntSubParameter(k.fadeIn, record.iFadeIn);
    element.GetIntSubParameter(k.fadeOut, record.iFadeOut);
}

}  // namespace

void ReadSoundTable(const enXml& root, tSoundTableDoc& doc)
{
    const tSoundTableKeys& k = Keys();
    // Reset first, so a reused doc loses any earlier table, and an unknown root leaves only sRoot
    // set.
    doc = tSoundTableDoc();
    doc.sRoot = root.GetTag().str();
    // The older flat layout: sName and sFileName are optional so that a missing attribute differs
    // from an empty one. The one `text` buffer serves both attributes because each is copied only
    // when its getter succeeds.
    if (doc.sRoot == "AllSounds") {
        for (const enXml* child = root.GetFirstChild(); child; child = child->GetNext()) {
            tSoundTableSound sound;
            sound.sTag = child->GetTag().str();
            std::string text;
            if (child->GetStringAttribute(k.name, text)) {
                sound.sName = text;
            }
            if (child->GetStringAttribute(k.fileName, text)) {
                sound.sFileName = text;
            }
            doc.sounds.push_back(std::move(sound));
        }
        return;
    }
    // Any other root keeps no records; judging it is left to the caller.
    if (doc.sRoot != "SoundEvents") {
        return;
    }
    for (const enXml* child = root.GetFirstChild(); child; child = child->GetNext()) {
        tSoundTableCategory category;
        category.sTag = child->GetTag().str();
        // Category attributes start from the struct defaults (volume 100, pitch 0). Every child
        // becomes a category and every grandchild an event, whatever its tag.
        child->GetStringAttribute(k.name, category.sName);
        child->GetIntAttribute(k.volume, category.iVolume);
        child->GetFloatAttribute(k.pitch, category.fPitch);
        for (const enXml* entry = child->GetFirstChild(); entry; entry = entry->GetNext()) {
            tSoundTableEvent event;
            event.sTag = entry->GetTag().str();
            ReadEvent(*entry, event.record);
            category.events.push_back(std::move(event));
        }
        doc.categories.push_back(std::move(category));
    }
}

bool LoadSoundTable(const std::string& path, tSoundTableDoc& doc)
{
    enXml root;
    // On a failed load `doc` is left as it was.
    if (!root.Load(path)) {
        return false;
    }
    ReadSoundTable(root, doc);
    return true;
}
