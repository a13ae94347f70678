// World::LoadArt and its steps: the rink, the characters with their animation sets, the HUD overlays, the
// teams' jerseys and name textures, and the arena's statics with the shadow sprites; and their freeing.
#include "present/scene_art.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/material.h"
#include "engine/render_port.h"
#include "engine/texture.h"
#include "frontend/gfx_element.h"
#include "match/game_data.h"
#include "match/motion_tables.h"
#include "match/team_codes.h"
#include "present/scene_art_names.h"
#include "present/scene_files.h"
#include "present/shadow_sprites.h"
#include "present/world.h"
#include "sound/sound_posters.h"
#include "sound/sound_system.h"

// LoadJerseys refills both lists for each match side; without game data they stay empty.
NameTextureList g_HomeNameTextures;
NameTextureList g_AwayNameTextures;

namespace an = ArtNames;

namespace {

// The load's progress: 105 steps, five of them the loader's own and the rest the animation sets'.
constexpr int kLoadSteps = 105;
// The five steps taken off are the five Progress calls that LoadArt makes itself.
constexpr int kAnimationSetSteps = kLoadSteps - 5;
constexpr float kTurn = 32768.0f; // half a turn

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for accented letters.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A zero-terminated text of at most n bytes of a record.
std::string Field(const uint8_t* bytes, size_t n) {
    // The length test comes first, so a field that fills all its n bytes without a terminator is
    // not read past its end.
    size_t length = 0;
    while (length < n && bytes[length])
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Returns false when the file can't be read or its chunks don't load. The callers below ignore the
// result: what a missing file would have brought is simply not found by the later inventory
// lookup.
bool LoadChunkFileNamed(const std::string& name) {
    SceneBytes bytes;
    return CurrentSceneFiles().Read(name, &bytes, nullptr) && LoadSceneChunks(bytes.span(), name);
}

// The cast relies on the section: INVMAT holds materials, as INVTEX and INVGEO below hold textures
// and geometries. Callers must be ready for null when the name is not there.
tMaterial* Material(const char* name) {
    return static_cast<tMaterial*>(Inventory().Find(tInventory::INVMAT, name));
}

tTexture* Texture(const std::string& name) {
    return static_cast<tTexture*>(Inventory().Find(tInventory::INVTEX, name.c_str()));
}

tGeometry* Geometry(const char* name) {
    return static_cast<tGeometry*>(Inventory().Find(tInventory::INVGEO, name));
}

// Both names must already be in the inventory, so this is called after the files that bring them.
// If either is missing the material keeps the texture it has.
void BindTexture(const char* material, const std::string& texture) {
    tMaterial* m = Material(material);
    tTexture* t = Texture(texture);
    if (m && t)
        m->SetTexture(t);
}

// A static piece of the statics folder: its ".BIN", then its ".GEO", then bound by its geometry name. A
// piece whose file is not there stays unbound and draws nothing. The ".GEO" is read where it is found (which
// also says where the ".BIN" is) and loaded after the ".BIN", whose materials it uses.
std::unique_ptr<SceneModel> LoadPiece(const an::Piece& piece) {
    auto model = std::make_unique<SceneModel>();
    SceneBytes geo;
    std::string path;
    // The result is an empty model and never null, so callers may rotate, translate or copy it
    // without a test.
    if (!CurrentSceneFiles().Read(std::string(an::kStatics) + piece.file + ".GEO", &geo, &path))
        return model;
    // Drops the four characters of ".GEO", leaving the common path from which LoadBin finds the
    // materials.
    model->SetPath(path.substr(0, path.size() - 4).c_str());
    model->LoadBin();
    LoadSceneChunks(geo.span(), path);
    if (piece.geometry) {
        model->SetName(piece.geometry);
        model->Bind();
    }
    return model;
}

// Another instance of a loaded piece.
std::unique_ptr<SceneModel> CopyOf(const SceneModel& original) {
    // Only the name and the binding are carried over. Rotation and translation are not, so every
    // caller must place the copy itself, even where the original has already been moved.
    auto model = std::make_unique<SceneModel>();
    model->SetName(original.name.c_str());
    // An original whose file was missing gives a copy that is unbound as well.
    if (original.IsBound())
        model->Bind();
    return model;
}

// Gives the piece for the opposite end: a fresh copy with a half turn and no translation.
std::unique_ptr<SceneModel> Turned(const SceneModel& original) {
    auto model = CopyOf(original);
    model->Rotate(0, kTurn, 0);
    return model;
}

// Without game data both sides count as team 0, so file names can still be built.
uint8_t MatchTeamNumber(int side) {
    return g_GameData ? g_GameData->setup.TeamNumber(side) : 0;
}

// Picks the language variant of the overlay bitmaps. Missing game data counts as language 1, which
// like every number other than 2 and 4 gives 'E'.
char LanguageLetter() {
    switch (g_GameData ? g_GameData->setup.Language() : 1) {
    case 2:
        return 'F';
    case 4:
        return 'G';
    default:
        return 'E';
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Names

std::string NameToFileName(const std::string& name) {
    // Each character is replaced one for one, so the length stays the same, but "A.B" and "A B"
    // both become "A_B".
    std::string out = name;
    for (char& c : out)
        if (c == ' ' || c == '\'' || c == '.')
            c = '_';
    return out;
}

// Rebuilds the name under which a player's name texture is stored in the inventory, so its
// spelling must match the loaded files exactly. For example last name "St. Ab", number 7, away
// side and no first name gives "St. Ab7a", then "St__Ab7a" and at last "ST__AB7A".
std::string NameTextureName(const PlayerRecord& player, int side) {
    const std::string first = Field(player.bytes + 40, 7);
    const std::string last = Field(player.bytes + 47, 16);
    const int number = player.bytes[63];
    // The top bit of byte 12 says whether the first name is part of the texture's name.
    const bool withFirst = (player.bytes[12] & 0x80) != 0;
    std::string name = (withFirst ? first + last : last) + std::to_string(number) + (side ? "a" : "h");
    return Upper(NameToFileName(name));
}

// A null suffix gives the team's file of player names; the other suffixes choose a jersey variant
// or the helmet.
std::string JerseyFile(int side, const char* code, const char* suffix) {
    return std::string(side ? an::kAwayJerseys : an::kHomeJerseys) +
           (side ? an::kAwayPrefix : an::kHomePrefix) + code + (suffix ? suffix : "") + ".BIN";
}

// Uses the same prefix, code and suffix as JerseyFile, so the texture looked up is the one named
// after the file just loaded, in upper case and without folder or extension.
std::string JerseyTexture(int side, const char* code, const char* suffix) {
    return Upper(std::string(side ? an::kAwayPrefix : an::kHomePrefix) + code + (suffix ? suffix : ""));
}

// Returns an empty string when there is no user or the name is refused, which makes LoadJerseys
// fall back to the team's file.
std::string UserNameFile(const char* user, int side, const char* code) {
    if (!user || !*user)
        return "";
    // The user's folder is one name of its own: no separators, drives or parent folders.
    for (const char* p = user; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-'))
            return "";
    }
    // Single dots inside a name are accepted, as in "a.b", but two in a row are refused anywhere,
    // as in "a..b".
    if (std::strcmp(user, ".") == 0 || std::strstr(user, "..") != nullptr)
        return "";
    return std::string("SAVES\\") + user + (side ? "\\away\\" : "\\home\\") +
           (side ? an::kAwayPrefix : an::kHomePrefix) + code + ".bin";
}

// ---------------------------------------------------------------------------------------------------------
// Loading

void World::LoadArt() {
    // A second call does nothing. The order below matters: the jerseys bind textures to the
    // characters' materials, and the arena's seated players take the helmets and jerseys that
    // LoadJerseys stored.
    if (artLoaded)
        return;
    loadingScreen.Begin(kLoadSteps);
    if (g_WorldRinkPieces)
        LoadRink();
    loadingScreen.Progress(0.1);
    AnnouncerTeamSheets();
    LoadCharacters();
    loadingScreen.Progress(0.6);
    LoadOverlays();
    loadingScreen.Progress(0.7);
    LoadJerseys();
    loadingScreen.Progress(0.8);
    if (g_WorldArenaStatics)
        LoadArenaStatics();
    loadingScreen.Progress(0.99);
    artLoaded = 1;
    loadingScreen.End();
}

void World::LoadRink() {
    models.rinkEnd[0] = LoadPiece(an::kEnd);
    models.rinkEnd[1] = Turned(*models.rinkEnd[0]);
    BindTexture(an::kEndMaterial, an::kIceTexture);

    models.centre = LoadPiece(an::kCentre);
    BindTexture(an::kCentreMaterial, an::kIceTexture);

    const an::Piece* walks[2] = {&an::kWalkway, &an::kWalkway2};
    std::unique_ptr<SceneModel>* pairs[2] = {models.walkway, models.walkway2};
    for (int w = 0; w < 2; ++w) {
        pairs[w][0] = LoadPiece(*walks[w]);
        pairs[w][0]->Translate(0, an::kWalkwayRaise, 0);
        // The turned copy has lost the raise given to the first piece, so it is raised again
        // below.
        pairs[w][1] = Turned(*pairs[w][0]);
        pairs[w][1]->Translate(0, an::kWalkwayRaise, 0);
    }
    BindTexture(an::kWalkwayMaterial, an::kWalkwayTexture);
    BindTexture(an::kWalkway2Material, an::kWalkwayTexture);

    models.roof = LoadPiece(an::kRoof);

    models.ice[0] = LoadPiece(an::kIce);
    models.ice[0]->Translate(0, -an::kIceLower, 0);
    // As with the walkways, the second half has to be lowered on its own.
    models.ice[1] = Turned(*models.ice[0]);
    models.ice[1]->Translate(0, -an::kIceLower, 0);
}

// Geometry and animation sets come first, because the mirror geometries are then looked up by name
// and the scene's objects need finished models to bind to.
void World::LoadCharacters() {
    LoadAnimationGeometry();
    LoadAnimationSets();
    models.player = std::make_unique<AnimatedSceneModel>(kModelPlayer);
    models.goalie = std::make_unique<AnimatedSceneModel>(kModelGoalie);
    models.referee = std::make_unique<AnimatedSceneModel>(kModelReferee);
    models.cup = std::make_unique<AnimatedSceneModel>(kModelCup);
    const char* names[4] = {"PLAYER", "GOALIE", "REFEREE", "CUP"};
    AnimatedSceneModel* characters[4] = {models.player.get(), models.goalie.get(), models.referee.get(),
                                         models.cup.get()};
    for (int i = 0; i < 4; ++i) {
        characters[i]->SetName(names[i]);
        characters[i]->Reset();
    }
    models.player->mirrorGeometry = Geometry(an::kPlayerMirror);
    models.goalie->mirrorGeometry = Geometry(an::kGoalieMirror);
    // The objects added before the art was loaded take their models now.
    for (SceneObject* o = sceneHead; o; o = o->next)
        BindSceneModel(o);
}

void World::LoadAnimationGeometry() {
    const std::string folder = an::kAnimations;
    LoadChunkFileNamed(folder + an::kPlayerMirror + ".BIN");
    LoadChunkFileNamed(folder + an::kGoalieMirror + ".BIN");
    LoadChunkFileNamed(folder + an::kSkaterBaseFile + ".GEO");
    LoadChunkFileNamed(folder + an::kGoalieBaseFile + ".GEO");
    LoadChunkFileNamed(folder + an::kRefereeBaseFile + ".BIN");
}

// Fills one keyed list per character family, in the order skater, goalie, referee, cup. Each
// motion row gets a node under its row number, holding the animation from the row's file and the
// mesh shared by the family.
void World::LoadAnimationSets() {
    struct Family {
        const MotionRow* rows;
        int count;
        const char* mesh;
        const char* extension;
    };
    const Family families[4] = {
        {AnimTables::kSkaterMotions, AnimTables::kSkaterRows, an::kSkaterMesh, ".GEO"},
        {AnimTables::kGoalieMotions, AnimTables::kGoalieRows, an::kGoalieMesh, ".GEO"},
        {AnimTables::kRefereeMotions, AnimTables::kRefereeRows, an::kRefereeMesh, ".GEO"},
        {AnimTables::kCupMotions, AnimTables::kCupRows, an::kCupMesh, ".BIN"},
    };
    // The total over the four families is the divisor that spreads the loading steps evenly over
    // the files.
    const int files =
        AnimTables::kSkaterRows + AnimTables::kGoalieRows + AnimTables::kRefereeRows + AnimTables::kCupRows;
    int loaded = 0, reported = 0;
    for (int f = 0; f < 4; ++f) {
        KeyedList& list = g_AnimationSets[f];
        for (int row = 0; row < families[f].count; ++row) {
            const MotionRow& motion = families[f].rows[row];
            list.Add(row);
            LoadChunkFileNamed(std::string(an::kAnimations) + motion.fileName + families[f].extension);
            KeyedList::Node* node = list.Last();
            // The lookup must follow the load of the row's file, which brings the animation in;
            // the pointer is null when that file was missing.
            node->animation =
                static_cast<tAnimation*>(Inventory().Find(tInventory::INVANI, motion.animationName));
            node->geometry = Geometry(families[f].mesh);
            // The loading screen advances with the files read.
            ++loaded;
            // Integer division keeps the steps in line with the files. With 250 files the second
            // gives 200 / 250 = 0 steps and the third 300 / 250 = 1; with 40 files the first alone
            // gives 2, hence a loop. The last file always brings the sum to exactly
            // kAnimationSetSteps.
            for (; reported < loaded * kAnimationSetSteps / files; ++reported)
                loadingScreen.Progress(0.0);
        }
    }
    // The materials are looked up once here, after the meshes' files have been read, and kept for
    // later use.
    for (int i = 0; i < 2; ++i) {
        materials.skaterJersey[i] = Material(an::kSkaterMaterials[i]);
        materials.goalieJersey[i] = Material(an::kGoalieMaterials[i]);
    }
    materials.skaterHelmet = Material(an::kSkaterHelmet);
    materials.skaterName = Material(an::kSkaterName);
    materials.goalieName = Material(an::kGoalieName);
}

void World::LoadOverlays() {
    const char letter = LanguageLetter();
    // A bitmap that can't be loaded leaves its slot as it was, so a reader of `overlays` must
    // allow for null.
    auto load = [this](HudArt art, const std::string& name) {
        auto overlay = std::make_unique<Overlay>();
        if (LoadOverlayFile(overlay.get(), name.c_str()))
            overlays[art] = std::move(overlay);
    };
    const std::string board = an::kScoreboard;
    load(kArtScoreboard, board + an::kScoreboardFile + letter + ".BMP");
    load(kArtMessageBar, board + an::kMessageBarFile + letter + ".BMP");
    const char* home = TeamCode(MatchTeamNumber(0));
    const char* away = TeamCode(MatchTeamNumber(1));
    load(kArtTeamBarHome, std::string(an::kTeamBars) + an::kTeamBarPrefix + home + ".BMP");
    load(kArtTeamBarAway, std::string(an::kTeamBars) + an::kTeamBarPrefix + away + ".BMP");
    // The tags' font: the small one on small full screens.
    const bool small = FullScreen && DisplayWidth <= 511;
    NewFontElement(small ? an::kSmallTagFont : an::kTagFont, &tagFont);
    NewFontElement(an::kMessageFont, &messageFont);
    load(kArtClockFont, board + an::kClockFontFile + ".BMP");
    load(kArtPeriod, board + an::kPeriodFile + ".BMP");
    load(kArtScoreFont, board + an::kScoreFontFile + ".BMP");
    load(kArtPowerFont, board + an::kPowerFontFile + ".BMP");
    load(kArtLogoHome, std::string(an::kLogos) + an::kLogoPrefix + home + ".BMP");
    load(kArtLogoAway, std::string(an::kLogos) + an::kLogoPrefix + away + ".BMP");
    load(kArtLineChange, std::string(an::kLineChange) + an::kLineChangeFile + letter + ".BMP");

    // Ten sprites, five for each side. The scene object holds only a plain pointer to its model,
    // which is owned by hudSpriteModels, so the model must outlive the object.
    for (int i = 0; i < 10; ++i) {
        hudSpriteModels[i] = std::make_unique<AnimatedSceneModel>(an::kHudSprites[i].code);
        hudSpriteModels[i]->SetName(an::kHudSprites[i].name);
        hudSprites[i] = AddSceneObject(kSceneHudSprite);
        hudSprites[i]->model = hudSpriteModels[i].get();
    }
    // Each side's panel, the chosen units' cursors and the units' markers.
    for (int side = 0; side < 2; ++side) {
        // Home uses sprites 0 to 4 and away 5 to 9; the order within the five must match the order
        // of the names in kHudSprites.
        SceneObject* const* s = hudSprites + 5 * side;
        LineChangeOverlay& o = lineChange[side];
        o.frameSprite = s[0];
        o.chosenASprite = s[1];
        o.chosenBSprite = s[2];
        o.currentASprite = s[3];
        o.currentBSprite = s[4];
    }
}

// Loads the common textures, then for each side the jerseys, the helmet and the name textures, and
// at last the home team's centre logo. The materials it binds to come from the character files, so
// LoadCharacters must have run.
void World::LoadJerseys() {
    const std::string common = an::kCommon;
    LoadChunkFileNamed(common + an::kCommonFile + ".BIN");
    LoadChunkFileNamed(common + an::kRefereeHelmetFile + ".BIN");
    for (int side = 0; side < 2; ++side) {
        const char* code = TeamCode(MatchTeamNumber(side));
        for (int set = 0; set < 2; ++set)
            for (int level = 0; level < 3; ++level) {
                const char* suffix = an::kJerseySuffixes[set][level];
                // Cleared first, so a level that is switched off or whose file is missing reads as
                // null and not as a texture from an earlier load.
                materials.jersey[side][set][level] = nullptr;
                if (!(g_TextureLevelMask & an::kLevelBits[level]))
                    continue;
                LoadChunkFileNamed(JerseyFile(side, code, suffix));
                materials.jersey[side][set][level] = Texture(JerseyTexture(side, code, suffix));
            }
        LoadChunkFileNamed(JerseyFile(side, code, an::kHelmetSuffix));
        materials.helmet[side] = Texture(JerseyTexture(side, code, an::kHelmetSuffix));

        // The players' names: the user's own file when there is one, else the team's.
        const char* user = g_GameData ? g_GameData->saveName : "";
        // One byte longer than the saved name, so a name that fills its whole field still ends in
        // a zero. The sizeof does not read g_GameData and is fine when that is null.
        char userName[sizeof g_GameData->saveName + 1] = {};
        std::strncpy(userName, user, sizeof userName - 1);
        const std::string own = UserNameFile(userName, side, code);
        SceneBytes ownBytes;
        if (!own.empty() && CurrentSceneFiles().Read(own, &ownBytes, nullptr))
            LoadSceneChunks(ownBytes.span(), own);
        else
            LoadChunkFileNamed(JerseyFile(side, code, nullptr));
        NameTextureList& list = side ? g_AwayNameTextures : g_HomeNameTextures;
        // Emptied before filling, so a further load does not append a second set of slots.
        list.Clear();
        for (int slot = 0; g_GameData && slot < NameTextureList::kSlots; ++slot) {
            const PlayerRecord& player = g_GameData->Players(side)[slot];
            // The index is looked up after the names file has been loaded. A player without a
            // texture still gets a node, so the list keeps one node per slot.
            const uint16_t index =
                Inventory().FindIndex(tInventory::INVTEX, NameTextureName(player, side).c_str());
            list.Add(NameTextureList::Node{uint8_t(slot), uint8_t(slot), index, uint8_t(side)});
        }
    }
    const char* home = TeamCode(MatchTeamNumber(0));
    LoadChunkFileNamed(std::string(an::kCentreLogos) + an::kCentreLogoPrefix + home + ".BIN");
    BindTexture(an::kCentreLogoMaterial, Upper(std::string(an::kCentreLogoPrefix) + home));
    for (const char* m : {an::kSkaterCommon, an::kGoalieCommon, an::kRefereeCommon})
        BindTexture(m, an::kCommonTexture);
    BindTexture(an::kRefereeHelmet, an::kRefereeHelmetTexture);
}

void World::LoadArenaStatics() {
    models.crowd = LoadPiece(an::kCrowd);
    BindTexture(an::kCrowdMaterial, an::kCrowdTexture);
    materials.crowd = Material(an::kCrowdMaterial);
    // Entry 0 is the texture that the crowd piece starts with; entries 1 and 2 come from their own
    // numbered files.
    materials.crowdLights[0] = Texture(an::kCrowdTexture);
    for (int d = 1; d <= 2; ++d) {
        LoadChunkFileNamed(std::string(an::kStatics) + an::kCrowdLightFile + std::to_string(d) + ".BIN");
        materials.crowdLights[d] = Texture(an::kCrowdLightTexture + std::to_string(d));
    }

    models.boards = LoadPiece(an::kBoards);
    models.glass = LoadPiece(an::kGlass);
    materials.glass = Material(an::kGlassMaterial);
    if (materials.glass) {
        materials.glass->SetState(GFXI_MAT_KEYED, 1);
        materials.glass->SetState(GFXI_MAT_SCREEN_DOOR, 1);
    }
    models.bench = LoadPiece(an::kBench);

    models.nets[0] = LoadPiece(an::kNet);
    // The first net is turned round and moved to negative z. The second, copied without that turn,
    // only needs moving to positive z, so the two face opposite ways.
    models.nets[0]->Rotate(0, kTurn, 0);
    models.nets[0]->Translate(0, 0, -an::kNetZ);
    models.nets[1] = CopyOf(*models.nets[0]);
    models.nets[1]->Translate(0, 0, an::kNetZ);
    BindTexture(an::kNetMaterial, an::kIceTexture);

    models.lights[0] = LoadPiece(an::kLight);
    for (int i = 0; i < 8; ++i) {
        // The first light has already been moved when the copies are made, but a copy starts
        // unplaced, so each position is applied once and they don't add up.
        if (i > 0)
            models.lights[i] = CopyOf(*models.lights[0]);
        const float* p = an::kLightPositions[i];
        models.lights[i]->Translate(p[0], p[1], p[2]);
    }
    if (tMaterial* m = Material(an::kLightMaterial))
        m->SetState(GFXI_MAT_SCREEN_DOOR, 1);

    models.puck = LoadPiece(an::kPuck);
    models.puckShadow = LoadPiece(an::kPuckShadow);

    models.arrows[0] = LoadPiece(an::kArrow);
    for (int i = 1; i < an::kArrows; ++i)
        models.arrows[i] = CopyOf(*models.arrows[0]);
    materials.arrow = Material(an::kArrowMaterial);

    models.replayMarker = LoadPiece(an::kReplayMarker);
    materials.replayMarker = Material(an::kReplayMarkerMaterial);

    // The players on the benches wear their side's helmet and finest loaded jersey.
    auto finest = [this](int side) -> tTexture* {
        // The levels are tried in index order and the first one loaded wins; null means that none
        // is. Only the first jersey set is considered.
        for (tTexture* t : materials.jersey[side][0])
            if (t)
                return t;
        return nullptr;
    };
    const an::Piece* seated[2] = {&an::kHomeSeated, &an::kAwaySeated};
    const char* seatedMaterials[2][2] = {{an::kHomeSeatedHelmet, an::kHomeSeatedJersey},
                                         {an::kAwaySeatedHelmet, an::kAwaySeatedJersey}};
    for (int side = 0; side < 2; ++side) {
        auto first = LoadPiece(*seated[side]);
        // The piece is loaded before this because its file brings the material. The test for the
        // helmet keeps the material's own texture when no helmet was loaded.
        if (tMaterial* m = Material(seatedMaterials[side][0]); m && materials.helmet[side])
            m->SetTexture(materials.helmet[side]);
        if (tMaterial* m = Material(seatedMaterials[side][1]); m && finest(side))
            m->SetTexture(finest(side));
        for (int k = 0; k < an::kSeatedBlocks; ++k) {
            // Block 0 takes over the loaded piece and must be stored before the next round, as the
            // later blocks are copied from it.
            auto block = k == 0 ? std::move(first) : CopyOf(*models.seated[side][0]);
            block->Rotate(0, kTurn, 0);
            // The blocks run away from the middle in equal steps, home towards negative z and away
            // towards positive. With a step of s the home blocks lie at -s, -2s, -3s and so on.
            const float z = an::kSeatedStep * static_cast<float>(k + 1) * (side ? 1.0f : -1.0f);
            block->Translate(an::kSeatedX, an::kSeatedY, z);
            models.seated[side][k] = std::move(block);
        }
    }

    models.controlRings[0] = LoadPiece(an::kControl);
    for (int i = 1; i < an::kControlRings; ++i)
        models.controlRings[i] = CopyOf(*models.controlRings[0]);
    materials.controlRing = Material(an::kControlMaterial);
    for (int d = 1; d <= an::kControlRings; ++d) {
        LoadChunkFileNamed(std::string(an::kStatics) + an::kControlFile + std::to_string(d) + ".BIN");
        // The files are numbered from 1 and the array from 0, so the file ending in 1 fills entry
        // 0.
        materials.controlTextures[d - 1] = Texture(Upper(an::kControlTexture + std::to_string(d)));
    }

    // The returned model is dropped on purpose: the call is made for the geometries and materials
    // it puts in the inventory, which the loops below pick up by name.
    LoadPiece(an::kShadow);
    for (int j = 0; j < an::kShadowQuads; ++j) {
        char name[16];
        std::snprintf(name, sizeof name, an::kShadowGeometryFormat, j);
        auto quad = std::make_unique<SceneModel>();
        quad->SetName(name);
        // Binds only when the geometry exists; otherwise the slot holds an unbound model and not
        // null.
        if (Inventory().FindIndex(tInventory::INVGEO, name) != kNoIndex)
            quad->Bind();
        models.shadows[j] = std::move(quad);
    }
    for (int n = 0; n < an::kShadowMaterials; ++n) {
        const std::string name = ShadowName(n);
        materials.shadow[n] = Material(name.c_str());
        if (materials.shadow[n]) {
            materials.shadow[n]->SetState(GFXI_MAT_SCREEN_DOOR, 1);
            materials.shadow[n]->SetColour(0xFFFFFFFF);
        }
        materials.shadowTextures[n] = Texture(name);
    }
    // Must come after the loop, which fills the texture table handed over here; entries whose
    // texture was not found are null.
    g_ShadowSprites.Load(materials.shadowTextures);
}

// ---------------------------------------------------------------------------------------------------------
// Freeing

void World::FreeOverlays() {
    for (auto& overlay : overlays)
        overlay.reset();
    if (tagFont)
        DeleteElement(&tagFont);
    if (messageFont)
        DeleteElement(&messageFont);
    // The line change panels point at the same scene objects that are removed next, so their
    // pointers are cleared first.
    for (LineChangeOverlay& o : lineChange)
        o.frameSprite = o.chosenASprite = o.chosenBSprite = o.currentASprite = o.currentBSprite = nullptr;
    for (int i = 0; i < 10; ++i) {
        // The object goes before its model, because it still points at the model until it is
        // removed.
        if (hudSprites[i])
            RemoveSceneObject(hudSprites[i]);
        hudSprites[i] = nullptr;
        hudSpriteModels[i].reset();
    }
}

void World::FreeModels() {
    // Assigning a fresh set destroys all the models at once, since the slots own them. Plain
    // pointers to them kept elsewhere are invalid afterwards.
    models = ArenaModels{};
}

void World::FreeStatics() {
    g_ShadowSprites.Free();
    // The driver copies of the scene's textures go; the inventory keeps its sections.
    if (tEntityTable* textures = Inventory().GetSection(tInventory::INVTEX))
        for (int i = 0; i <= textures->Highest(); ++i)
            if (auto* t = static_cast<tTexture*>(textures->Get(i)); t && t->GetDriverTexture())
                t->GetDriverTexture()->Unload();
}
