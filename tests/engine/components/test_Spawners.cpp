// The particle, clouds, sparks and stars generators: spawn clocks, list
// order and random draws predicted from the generator, placement, saved
// states and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "engine/base/AffineMath.h"
#include "engine/base/CRandom.h"
#include "engine/components/CAICloudsGenerator.h"
#include "engine/components/CAICoreComponents.h"
#include "engine/components/CAIMovers.h"
#include "engine/components/CAIParticleGenerator.h"
#include "engine/components/CAISparksGenerators.h"
#include "engine/components/SpawnerCommon.h"
#include "engine/entity/CEntity.h"
#include "engine/files/Paths.h"
#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"
#include "tests/engine/components/EffectsTestWorld.h"
#include "tests/engine/entity/EntityTestWorld.h"

namespace
{

class Spawners : public EffectsTestWorld
{
protected:
    void SetUp() override
    {
        EffectsTestWorld::SetUp();
        // Reseeding before every test matters because the tests predict the generators' choices by
        // reseeding and replaying CRandom::Next. The stream must therefore begin at a known point.
        CRandom::Seed(1234);
    }

    // An emitter (root) carrying `component`.
    template <class T>
    T* Emitter(const enXml& element, CEntity** owner = nullptr)
    {
        CEntity* e = New("Emitter");
        // The component is built from the XML settings and then attached to the new entity as a
        // prefix AI. After that, the tests never delete a component themselves.
        auto*    component = new T(element);
        e->AppendPrefixAI(component);
        // The owner is optional. Tests that must move, hide or reparent the emitter pass an
        // address to receive it.
        if (owner) {
            *owner = e;
        }
        return component;
    }

    // The ticks (1-based) on which `tick` made a new entity of these names.
    template <class T>
    std::vector<int> SpawnTicks(T& component, int ticks, const std::vector<std::string>& names)
    {
        std::vector<int> spawned;
        // The baseline is taken before the first tick, so entities already made earlier in the
        // same test are not counted as spawns of this run.
        size_t           count = Made(names).size();
        for (int t = 1; t <= ticks; ++t) {
            component.Tick();
            const size_t now = Made(names).size();
            // A tick is recorded whenever the count changed. Several entities made on one tick
            // still give only one entry.
            if (now != count) {
                spawned.push_back(t);
            }
            count = now;
        }
        return spawned;
    }

    // The names come back in the order Made returns the entities. The tests compare that order
    // with the order they expect the spawns in.
    std::vector<std::string> Names(const std::vector<CEntity*>& entities) const
    {
        std::vector<std::string> names;
        for (const CEntity* e : entities) {
            names.push_back(e->GetName());
        }
        return names;
    }
};

// Random draws are turned into an index, and that index picks from this list. For example, index 1
// means "B".
const std::vector<std::string> kABC = {"A", "B", "C"};
// This is the default handed to GetStringValueRet when a saved child holds no string.
const std::string              kEmpty;

// Each pair becomes a string sub-parameter of the element. The generators read all their settings
// from these.
void Fill(enXml& element, std::initializer_list<std::pair<const char*, const char*>> keys)
{
    for (const auto& key : keys) {
        element.SetStringSubParameter(key.first, key.second);
    }
}

TEST_F(Spawners, ParticleClockSpawnsEveryDelayTicksUpToTheLimit)
{
    // In "three at delay 10", spawns happen on tick 1 and then every 10 ticks, at 11 and 21. The
    // limit of 3 stops the generator, so ticks 22 to 40 make nothing. With a limit of 0 and a
    // delay of 2, the run never stops: 1, 3, 5, 7.
    const struct
    {
        const char*      name;
        const char*      delay;
        const char*      limit;
        int              ticks;
        std::vector<int> expected;
    } cases[] = {
        {"three at delay 10", "10", "3", 40, {1, 11, 21}},
        {"delay 0 reads as 1", "0", "4", 6, {1, 2, 3, 4}},
        {"negative delay reads as 1", "-7", "2", 4, {1, 2}},
        {"0 means endless", "2", "0", 7, {1, 3, 5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enXml element("AI");
        Fill(element, {{"iDelay", c.delay}, {"iNumParticlesToSpawn", c.limit}, {"sParticleName", "A"}});
        auto* generator = Emitter<CAIParticleGenerator>(element);
        // A delay of 0 or a negative delay is raised to 1. The second and third cases then spawn
        // on every tick.
        EXPECT_GE(generator->GetDelay(), 1);
        EXPECT_EQ(SpawnTicks(*generator, c.ticks, {"A"}), c.expected);
        // The spawned particles are deleted, so entities from one case do not remain in Made when
        // the next case runs.
        for (CEntity* e : Made({"A"})) {
            delete e;
        }
    }
}

TEST_F(Spawners, ParticleListRunsSecondThirdFirstOrAtRandom)
{
    enXml element("AI");
        // Both a comma and a semicolon separate names. The sequence starts at the second entry, so
        // five ticks give B, C, A, B, C.
        Fill(element, {{"iDelay", "1"}, {"sParticlesNames", "A,B;C"}});
    auto* generator = Emitter<CAIParticleGenerator>(element);
    // The returned ticks are ignored here. Only the order of the names is checked.
    SpawnTicks(*generator, 5, kABC);
    EXPECT_EQ(Names(Made(kABC)), (std::vector<std::string>{"B", "C", "A", "B", "C"}));
    for (CEntity* e : Made(kABC)) {
        delete e;
    }

    // Files first (resolved against the document), then names, then the
    // single name; a separator at the end gives an empty name, which the
    // index does not know.
    enXml mixed("AI");
        Fill(mixed, {{"sParticlesNames", "C,"}, {"sParticleName", "A"}});
    // The document's own file name is given, so that a relative sParticleFile resolves against its
    // folder. That is how "Sub\\Bare.xml" becomes EntityFile("Sub\\Bare.xml").
    mixed.SetFileName(hashstring_filename(EntityFile("Emitter.xml").c_str()));
    mixed.AddChild("sParticleFile")->SetStringValue("Sub\\Bare.xml");
    CAIParticleGenerator listed(mixed);
    // Three entries are expected: the file, "C" from the list, and "A" from the single name. The
    // empty name after "C," adds no entry and logs the failure checked below.
    ASSERT_EQ(listed.GetParticleFiles().size(), 3u);
    EXPECT_EQ(listed.GetParticleFiles()[0], EntityFile("Sub\\Bare.xml"));
    EXPECT_EQ(listed.GetParticleFiles()[1], EntityFile("C.xml"));
    EXPECT_EQ(listed.GetParticleFiles()[2], EntityFile("A.xml"));
    EXPECT_TRUE(m_log.Contains("Failed to Get FileName By EntityName"));

    // Random: (r x 3) div 32767 for one draw, repeats allowed.
    enXml random("AI");
        Fill(random, {{"iDelay", "1"}, {"sParticlesNames", "A,B,C"}, {"bRandomSpawn", "true"}});
    auto* randomGenerator = Emitter<CAIParticleGenerator>(random);
    // Eight draws are predicted with the same formula. For example, a draw of 20000 gives 20000 ×
    // 3 / 32767 = 1, which picks "B". The generator is then reseeded so it replays exactly those
    // draws.
    CRandom::Seed(99);
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i) {
        expected.push_back(kABC[size_t(CRandom::Next() * 3 / 32767)]);
    }
    CRandom::Seed(99);
    // Predictions and spawns only line up if the generator takes exactly one draw per spawn with
    // nothing in between. The delay of 1 makes every tick a spawn.
    SpawnTicks(*randomGenerator, 8, kABC);
    EXPECT_EQ(Names(Made(kABC)), expected);
}

TEST_F(Spawners, AHiddenEmitterFreezesTheParticleClock)
{
    enXml    element("AI");
        Fill(element, {{"iDelay", "5"}, {"sParticleName", "A"}, {"bSpawnOnlyOnVisible", "true"}});
    CEntity* emitter = nullptr;
    auto*    generator = Emitter<CAIParticleGenerator>(element, &emitter);
    // With a delay of 5, tick 1 spawns and ticks 2 and 3 only advance the clock, which leaves it
    // at 3.
    EXPECT_EQ(SpawnTicks(*generator, 3, {"A"}), (std::vector<int>{1}));
    // The emitter is hidden, and the global visibility is updated so the generator's check sees
    // the change.
    emitter->SetVisible(false);
    emitter->UpdateGlobalVisibility();
    // While the emitter is hidden, nothing spawns for 20 ticks, and the tick count stays at 3
    // instead of running on.
    EXPECT_TRUE(SpawnTicks(*generator, 20, {"A"}).empty());
    EXPECT_EQ(generator->GetNumTicks(), 3);
    emitter->SetVisible(true);
    emitter->UpdateGlobalVisibility();
    // Counts 3 and 4 pass, count 5 spawns: the third tick after showing.
    EXPECT_EQ(SpawnTicks(*generator, 8, {"A"}), (std::vector<int>{3, 8}));
}

// "Nobody" resolves to no file, so the list stays empty. The spawn limit still applies to the
// attempts.
TEST_F(Spawners, AnEmptyListStillCountsAttempts)
{
    enXml element("AI");
        Fill(element, {{"iDelay", "10"}, {"iNumParticlesToSpawn", "3"}, {"sParticleName", "Nobody"}});
    auto* generator = Emitter<CAIParticleGenerator>(element);
    EXPECT_TRUE(generator->GetParticleFiles().empty());
    for (int i = 0; i < 5; ++i) {
        generator->Tick();
    }
    EXPECT_EQ(generator->GetNumParticlesSpawned(), 3);   // every tick an attempt, up to the limit
    // The tick clock never runs while the list is empty. Every tick counts as an attempt,
    // regardless of the delay of 10.
    EXPECT_EQ(generator->GetNumTicks(), 0);
}

// The emitter: turned about z by 90 degrees and scaled 2 at (10, 20, 30),
// under a parent at (100, 0, 0); particles "A" (no physics, identity file
// matrix) and "Phys" (default physics, file matrix a move by (0, 0, 5)).
TEST_F(Spawners, ParticlePlacementByTheFlags)
{
    // In these products the left matrix is applied first. The emitter therefore scales by 2,
    // turns, then moves to (10, 20, 30), and its world frame then adds the parent's move of 100
    // along x.
    const CMatrix emitterLocal =
        AffineMultiply(AffineMultiply(MatrixScaling(2, 2, 2), MatrixRotationZ(kPi / 2)), MatrixTranslation(10, 20, 30));
    const CMatrix parentLocal = MatrixTranslation(100, 0, 0);
    const CMatrix emitterWorld = AffineMultiply(emitterLocal, parentLocal);
    // This matches p3Source "0,1,0" below.
    const CMatrix source = MatrixTranslation(0, 1, 0);
    const struct
    {
        const char* name;
        const char* inherit;
        const char* child;
        const char* attach;
        // t is the expected placement before the particle's own file matrix is put in front of it.
        CMatrix     t;
        int         parent;   // 0 root, 1 emitter, 2 emitter's parent
    } cases[] = {
        {"inherit, root", "true", "false", "false", AffineMultiply(source, emitterWorld), 0},
        {"child", "false", "true", "false", source, 1},
        {"attach to the parent", "false", "false", "true", AffineMultiply(source, MatrixTranslation(10, 20, 30)), 2},
        {"root", "false", "false", "false", AffineMultiply(source, MatrixTranslation(110, 20, 30)), 0},
        {"both flags: the child wins", "false", "true", "true", source, 1},
    };
    for (const auto& c : cases) {
        // Each case runs once with the particle without physics and once with the one that has
        // default physics.
        for (const char* file : {"A", "Phys"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + file);
            // The log is cleared, so the conflict check below sees only the message from this
            // case.
            m_log.Clear();
            CEntity* parent = New("Parent");
            parent->SetMatrix(parentLocal);
            CEntity* emitter = New("Emitter", parent);
            emitter->SetMatrix(emitterLocal);
            // The global matrices are refreshed before the spawn, so the emitter's world frame
            // already includes the parent's move.
            parent->UpdateGlobalMatrix(true);
            enXml element("AI");
        Fill(element, {{"p3Source", "0,1,0"},
                                       {"bInheritSpawnerMatrix", c.inherit},
                                       {"bSpawnAsChild", c.child},
                                       {"bAttachToParent", c.attach},
                                       {"sParticleName", file}});
            auto* generator = new CAIParticleGenerator(element);
            emitter->AppendPrefixAI(generator);
            generator->Tick();
            const std::vector<CEntity*> made = Made({file});
            ASSERT_EQ(made.size(), 1u);
            CEntity* particle = made[0];
            const CEntity* expectedParent = c.parent == 0 ? nullptr : c.parent == 1 ? emitter : parent;
            EXPECT_EQ(particle->GetParent(), expectedParent);
            const bool physics = std::string(file) == "Phys";
            const CMatrix fileMatrix = physics ? MatrixTranslation(0, 0, 5) : IdentityMatrix;
            // The particle's matrix is its file matrix followed by t. For "Phys", the move by (0,
            // 0, 5) is applied first.
            ExpectMatrixNear(particle->GetMatrix(), AffineMultiply(fileMatrix, c.t));
            if (physics) {
                // With physics, the first suffix AI is a CAIMatrix. It holds the placement t
                // without the file matrix.
                ASSERT_FALSE(particle->GetSuffixAIs().empty());
                auto* placement = dynamic_cast<CAIMatrix*>(particle->GetSuffixAIs().front());
                ASSERT_NE(placement, nullptr);
                ExpectMatrixNear(placement->GetMatrix(), c.t);
            } else {
                EXPECT_TRUE(particle->GetSuffixAIs().empty());
            }
            // The conflict message must be logged exactly when both bSpawnAsChild and
            // bAttachToParent are "true".
            EXPECT_EQ(m_log.Contains("m_bSpawnAsChild conflicts with m_bAttachToParent"),
                      std::string(c.child) == "true" && std::string(c.attach) == "true");
            // Only root particles are deleted on their own here. The others hang under the parent,
            // which is deleted next.
            if (!expectedParent) {
                delete particle;
            }
            delete parent;
        }
    }
}

TEST_F(Spawners, RandomDirectionsDrawZYXAndGoFirstOnTheLocalMatrix)
{
    // The same three-angle draw is expected whether bRandomDirection stands alone or together with
    // bRandomDirection2D.
    for (const bool twoFlags : {false, true}) {
        SCOPED_TRACE(twoFlags ? "both random flags" : "random direction");
        enXml element("AI");
        Fill(element, {{"bRandomDirection", "true"},
                                   {"bRandomDirection2D", twoFlags ? "true" : "false"},
                                   {"bInheritSpawnerMatrix", "false"},
                                   {"p3Source", "1,0,0"},
                                   {"sParticleName", "Phys"}});
        auto* generator = Emitter<CAIParticleGenerator>(element);
        // The draws are taken in the order z, y, x, each scaled by kRandomAngleStep. A fourth draw
        // is taken after them to check the tick consumed no more than three.
        CRandom::Seed(7);
        const float z = float(CRandom::Next()) * kRandomAngleStep;
        const float y = float(CRandom::Next()) * kRandomAngleStep;
        const float x = float(CRandom::Next()) * kRandomAngleStep;
        const int   after = CRandom::Next();
        CRandom::Seed(7);
        generator->Tick();
        EXPECT_EQ(CRandom::Next(), after);   // three draws, no more
        CEntity* particle = Made({"Phys"}).back();
        // EulerRotation takes the angles as x, y, z, even though they were drawn z first.
        const CMatrix r = EulerRotation(x, y, z);
        // R x M x T: the source offset is not turned when R is drawn.
        ExpectMatrixNear(particle->GetMatrix(),
                         AffineMultiply(AffineMultiply(r, MatrixTranslation(0, 0, 5)), MatrixTranslation(1, 0, 0)));
        // The same random turn is also kept as the particle's first prefix AI.
        auto* turn = dynamic_cast<CAIMatrix*>(particle->GetPrefixAIs().front());
        ASSERT_NE(turn, nullptr);
        ExpectMatrixNear(turn->GetMatrix(), r);
    }

    // bRandomDirection2D alone draws one angle, about z only. "A" has no physics and the emitter
    // sits at identity, so the matrix is just that turn.
    enXml flat("AI");
        Fill(flat, {{"bRandomDirection2D", "true"}, {"sParticleName", "A"}});
    auto* generator = Emitter<CAIParticleGenerator>(flat);
    CRandom::Seed(7);
    const float z = float(CRandom::Next()) * kRandomAngleStep;
    CRandom::Seed(7);
    generator->Tick();
    ExpectMatrixNear(Made({"A"}).back()->GetMatrix(), EulerRotation(0, 0, z));
}

TEST_F(Spawners, TheEulerRotationTurnsAboutXThenYThenZ)
{
    const float   x = 0.3f, y = -0.7f, z = 1.1f;
    // EulerRotation turns about x first, then y, then z, with the left matrix applied first.
    const CMatrix expected = AffineMultiply(AffineMultiply(MatrixRotationX(x), MatrixRotationY(y)), MatrixRotationZ(z));
    ExpectMatrixNear(EulerRotation(x, y, z), expected, 1e-6f);
    // Without random flags the source frame turns by "p3Direction" first.
    enXml element("AI");
        // The z angle equals kPi / 2, which is what the expected matrix uses below.
        Fill(element, {{"p3Direction", "0,0,1.5707964"},
                               {"p3Source", "1,0,0"},
                               {"bInheritSpawnerMatrix", "false"},
                               {"sParticleName", "A"}});
    auto* generator = Emitter<CAIParticleGenerator>(element);
    generator->Tick();
    // The turn comes before the move by the source, so the offset (1, 0, 0) itself is not rotated.
    ExpectMatrixNear(Made({"A"}).back()->GetMatrix(), AffineMultiply(MatrixRotationZ(kPi / 2), MatrixTranslation(1, 0, 0)));
}

TEST_F(Spawners, AParticleGeneratorSavedMidRunContinuesItsClock)
{
    enXml element("AI");
        Fill(element, {{"iDelay", "4"}, {"iNumParticlesToSpawn", "5"}, {"sParticlesNames", "A,B,C"}});
    CEntity* emitter = nullptr;
    auto*    generator = Emitter<CAIParticleGenerator>(element, &emitter);
    // With a delay of 4, seven ticks spawn on ticks 1 and 5, which gives B and C, since the list
    // starts at its second entry. Ticks 6 and 7 leave the clock two ticks into the next wait.
    std::vector<int> ticks = SpawnTicks(*generator, 7, kABC);
    EXPECT_EQ(ticks, (std::vector<int>{1, 5}));

    enXml saved("AI");
    // The check below reads the first sParticleFile child of the saved state.
    ASSERT_TRUE(generator->SaveState(saved));
    // Paths are saved relative to the program folder.
    const enXml* file = saved.FindChild("sParticleFile");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetStringValueRet(kEmpty), "Entities\\A.xml");

    // The restored generator is built from the owner entity alone. LoadState then supplies its
    // settings, and it is attached only after loading has succeeded.
    auto* restored = new CAIParticleGenerator(*emitter);
    ASSERT_TRUE(restored->LoadState(saved));
    emitter->AppendPrefixAI(restored);
    ASSERT_EQ(restored->GetParticleFiles().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Both sides are normalised before comparison, because the restored paths are rebuilt from
        // the saved relative form.
        std::string back = restored->GetParticleFiles()[i], before = generator->GetParticleFiles()[i];
        NormalizePath(back);
        NormalizePath(before);
        EXPECT_EQ(back, before);
    }
    const size_t before = Made(kABC).size();
    // The clock continues from 2. The next spawn comes after two more ticks, at tick 2, then at 6
    // and 10. The limit of 5 minus the 2 already spawned allows exactly 3 more.
    EXPECT_EQ(SpawnTicks(*restored, 20, kABC), (std::vector<int>{2, 6, 10}));
    const std::vector<CEntity*> made = Made(kABC);
    // The list goes on where it stopped: B, C, then A, B, C.
    EXPECT_EQ(Names(std::vector<CEntity*>(made.begin() + long(before), made.end())),
              (std::vector<std::string>{"A", "B", "C"}));

    // A damaged saved index outside the list starts it again at the first.
    for (const int32_t index : {-5, 3, INT32_MAX}) {
        saved.SetIntSubParameter("iCurrentParticleIndex", index);
        saved.SetIntSubParameter("iNumParticlesSpawned", 0);
        auto* damaged = new CAIParticleGenerator(*emitter);
        ASSERT_TRUE(damaged->LoadState(saved));
        emitter->AppendPrefixAI(damaged);
        const size_t count = Made(kABC).size();
        SpawnTicks(*damaged, 4, kABC);
        const std::vector<CEntity*> after = Made(kABC);
        // At least one particle must appear within four ticks. Otherwise the name check would read
        // past the end.
        ASSERT_GT(after.size(), count) << index;
        EXPECT_EQ(after[count]->GetName(), "A") << index;
    }
}

TEST_F(Spawners, ASavedGameNamesOnlyFilesInsideTheProgramFolder)
{
    // Five saved paths are offered: one inside Entities, a relative climb out, an absolute drive
    // path, a path that climbs out through Entities, and an empty one. Only the first survives.
    CEntity* owner = New("Emitter");
    enXml    saved("AI");
    saved.SetIntSubParameter("iDelay", 0);
    for (const char* path : {"Entities\\A.xml", "..\\..\\etc\\passwd", "C:\\Windows\\x.xml", "Entities\\..\\..\\y.xml",
                             ""}) {
        saved.AddChild("sParticleFile")->SetStringValue(path);
    }
    CAIParticleGenerator restored(*owner);
    ASSERT_TRUE(restored.LoadState(saved));
    ASSERT_EQ(restored.GetParticleFiles().size(), 1u);
    std::string path = restored.GetParticleFiles()[0], expected = MakeAbsolutePath("Entities\\A.xml");
    NormalizePath(path);
    NormalizePath(expected);
    EXPECT_EQ(path, expected);
    EXPECT_TRUE(m_log.Contains("\"..\\..\\etc\\passwd\" lies outside the program folder"));
    EXPECT_TRUE(m_log.Contains("\"C:\\Windows\\x.xml\" lies outside the program folder"));
    // A saved iDelay of 0 is also raised to 1 on load.
    EXPECT_EQ(restored.GetDelay(), 1);
}

TEST_F(Spawners, CloudsSpawnOnTheirJitteredClockWithoutRepeats)
{
    enXml plain("AI");
        Fill(plain, {{"iDelay", "5"}, {"sParticleName", "A"}});
    auto* clouds = Emitter<CAICloudsGenerator>(plain);
    // Without iDelayRandomDelta the clouds keep a fixed clock: ticks 1, 6, 11.
    EXPECT_EQ(SpawnTicks(*clouds, 12, {"A"}), (std::vector<int>{1, 6, 11}));

    // In one case the delta is below the delay. In the other it exceeds the delay, so some
    // intervals fall to 0 or below.
    for (const auto& jitter : {std::make_pair("5", "2"), std::make_pair("2", "5")}) {
        SCOPED_TRACE(std::string("delay ") + jitter.first + ", delta " + jitter.second);
        const int delay = std::stoi(jitter.first), delta = std::stoi(jitter.second);
        enXml element("AI");
        Fill(element, {{"iDelay", jitter.first}, {"iDelayRandomDelta", jitter.second}, {"sParticleName", "B"}});
        auto* jittered = Emitter<CAICloudsGenerator>(element);
        // Predicted: one draw per spawn; an interval of 0 or less is the next tick.
        CRandom::Seed(5);
        std::vector<int> expected;
        for (int tick = 1; tick <= 200;) {
            expected.push_back(tick);
            // For delay 5 and delta 2, a draw of 16384 gives 16384 × 5 / 32768 = 2, so the
            // interval is 5 + 2 − 2 = 5. For delay 2 and delta 5, the range is −3 to 7.
            const int interval = delay + (CRandom::Next() * (2 * delta + 1)) / 32768 - delta;
            EXPECT_GE(interval, delay - delta);
            EXPECT_LE(interval, delay + delta);
            tick += std::max(interval, 1);
        }
        CRandom::Seed(5);
        std::vector<int> actual = SpawnTicks(*jittered, 200, {"B"});
        // The prediction is trimmed to the number of spawns actually seen before the two are
        // compared.
        expected.resize(actual.size());
        EXPECT_EQ(actual, expected);
        // A gap between spawns never exceeds delay + delta, because short intervals are only ever
        // raised to 1.
        for (size_t i = 1; i < actual.size(); ++i) {
            EXPECT_LE(actual[i] - actual[i - 1], delay + delta);
        }
    }

    enXml three("AI");
        Fill(three, {{"iDelay", "1"}, {"sParticlesNames", "A,B,C"}, {"bRandomSpawn", "true"}});
    auto* random = Emitter<CAICloudsGenerator>(three);
    // The baseline is taken so that only this generator's spawns are inspected.
    const size_t before = Made(kABC).size();
    SpawnTicks(*random, 60, kABC);
    const std::vector<CEntity*> made = Made(kABC);
    std::set<std::string> seen;
    // The loop starts one past the baseline, so every comparison pairs two entities made by this
    // generator.
    for (size_t i = before + 1; i < made.size(); ++i) {
        EXPECT_NE(made[i]->GetName(), made[i - 1]->GetName());
        seen.insert(made[i]->GetName());
    }
    // Over 60 ticks, all three names appear even though no name ever follows itself.
    EXPECT_EQ(seen.size(), 3u);

    // Two entries alternate even when random.
    enXml two("AI");
        Fill(two, {{"iDelay", "1"}, {"sParticlesNames", "A,B"}, {"bRandomSpawn", "true"}});
    auto* alternating = Emitter<CAICloudsGenerator>(two);
    const size_t start = Made(kABC).size();
    SpawnTicks(*alternating, 4, kABC);
    const std::vector<CEntity*> pair = Made(kABC);
    EXPECT_EQ(Names(std::vector<CEntity*>(pair.begin() + long(start), pair.end())),
              (std::vector<std::string>{"B", "A", "B", "A"}));
}

TEST_F(Spawners, CloudHeightIsDrawnOnlyWithARange)
{
    enXml flat("AI");
        Fill(flat, {{"p3Source", "0,10,0"}, {"bInheritSpawnerMatrix", "false"}, {"sParticleName", "A"}});
    auto* clouds = Emitter<CAICloudsGenerator>(flat);
    CRandom::Seed(11);
    // The next draw is recorded, to prove that a cloud without a height range leaves the random
    // stream untouched.
    const int next = CRandom::Next();
    CRandom::Seed(11);
    clouds->Tick();
    EXPECT_EQ(CRandom::Next(), next);   // no draw at all
    // Without a range, the height is exactly the source's y of 10.
    EXPECT_FLOAT_EQ(Made({"A"}).back()->GetMatrix().m[3][1], 10.0f);

    enXml ranged("AI");
        Fill(ranged, {{"p3Source", "0,10,0"},
                              {"fRandomHeightRange", "4"},
                              {"bInheritSpawnerMatrix", "false"},
                              {"sParticleName", "B"}});
    auto* heights = Emitter<CAICloudsGenerator>(ranged);
    CRandom::Seed(11);
    // The step runs from −512 to 512. Multiplying by 0.001953125 (1/512) maps it to −1..1 of the
    // range. For example, a draw of 16384 gives 512 − 512 = 0, so y stays 10.
    const int   step = (CRandom::Next() * 1025) / 32768 - 512;
    const float y = 10.0f + 4.0f * float(step) * 0.001953125f;
    CRandom::Seed(11);
    heights->Tick();
    EXPECT_FLOAT_EQ(Made({"B"}).back()->GetMatrix().m[3][1], y);
    EXPECT_LE(std::fabs(y - 10.0f), 4.0f);
}

// Makers for "Spark" and "Star" are registered on the test manager so the generators can create
// them by name. Only "Star" gets a model, which the colour checks need.
class SparksAndStars : public Spawners
{
protected:
    void SetUp() override
    {
        Spawners::SetUp();
        Manager().makers["Spark"] = [] {
            CEntity* e = new CEntity();
            e->SetName("Spark");
            return e;
        };
        Manager().makers["Star"] = [] {
            CEntity* e = new CEntity();
            e->SetName("Star");
            e->SetModel(new CModel());
            e->SetMatrix(MatrixScaling(3, 3, 3));   // dropped: stars start where they are thrown from
            return e;
        };
    }
    CTestEntityManager& Manager() { return TestManager(); }
};

// The minimum and maximum scale are both 2, so every spark has scale 2. Each position becomes an
// "Any" child of PositionsTable, and a null position leaves that child without a "Value".
void FillSparks(enXml& element, const char* delay, std::vector<const char*> positions)
{
    Fill(element, {{"iDelay", delay}, {"sParticlesNames", "Spark"}, {"fScaleMin", "2"}, {"fScaleMax", "2"}});
    enXml* table = element.AddChild("PositionsTable");
    for (const char* p : positions) {
        enXml* entry = table->AddChild("Any");
        if (p) {
            entry->SetStringAttribute("Value", p);
        }
    }
}

TEST_F(SparksAndStars, SparksSpawnOnTicksOneTwoAndEveryDelayAfter)
{
    enXml element("AI");
    FillSparks(element, "60", {"1,2,3", nullptr});
    auto* sparks = Emitter<CAISparksGenerator>(element);
    // Sparks spawn on ticks 1 and 2, then every 60 ticks after the second: 62 and 122.
    EXPECT_EQ(SpawnTicks(*sparks, 130, {"Spark"}), (std::vector<int>{1, 2, 62, 122}));
    std::set<float> xs;
    // Each spark has the fixed scale 2 on its diagonal, no parent, and an x taken from one of the
    // table's two entries.
    for (const CEntity* spark : Made({"Spark"})) {
        const CMatrix& m = spark->GetMatrix();
        EXPECT_FLOAT_EQ(m.m[0][0], 2.0f);
        EXPECT_FLOAT_EQ(m.m[2][2], 2.0f);
        EXPECT_EQ(spark->GetParent(), nullptr);
        xs.insert(m.m[3][0]);
    }
    for (const float x : xs) {
        EXPECT_TRUE(x == 1.0f || x == 0.0f);   // the table's points; a missing "Value" is the origin
    }
}

TEST_F(SparksAndStars, SparksWithoutPositionsOrNamesSpawnNothing)
{
    enXml none("AI");
    // With an empty table, nothing spawns for five ticks, and the message is logged once rather
    // than on every tick.
    FillSparks(none, "1", {});
    auto* sparks = Emitter<CAISparksGenerator>(none);
    EXPECT_TRUE(SpawnTicks(*sparks, 5, {"Spark"}).empty());
    EXPECT_EQ(m_log.Count("CAISparksGenerator: no positions to spawn at"), 1);

    enXml unnamed("AI");
        // This element gives no name at all, only a delay of 1.
        Fill(unnamed, {{"iDelay", "1"}});
    auto* idle = Emitter<CAISparksGenerator>(unnamed);
    for (int i = 0; i < 3; ++i) {
        idle->Tick();
    }
    EXPECT_EQ(idle->GetTickCounter(), 0);   // the clock waits for a name
}

TEST_F(SparksAndStars, StarsLeaveTheOwnerOnTheSourceCircle)
{
    enXml element("AI");
        Fill(element, {{"iDelay", "5"},
                               {"sParticlesNames", "Star"},
                               {"fSourceRadius", "10"},
                               {"fMaxVelocity", "60"},
                               {"bSpawnAsChild", "true"}});
    enXml* colors = element.AddChild("VertexColorsTable");
    colors->AddChild("C");   // no "Value": opaque white
    CEntity* owner = nullptr;
    auto*    stars = Emitter<CAIStarsGenerator>(element, &owner);
    // The owner is moved after the generator is attached. The star's expected placement below
    // starts from this position of (100, 200).
    owner->SetMatrix(MatrixTranslation(100, 200, 0));

    CRandom::Seed(21);
    // Four draws are predicted in order: a and b are centred on zero by subtracting 16383, then
    // the speed in 0..1, then the turn angle. d is the length of (a, b), which is used to put the
    // offset on the circle.
    const float a = float(CRandom::Next() - 16383);
    const float b = float(CRandom::Next() - 16383);
    const float speed = float(CRandom::Next()) * 1.0f * (1.0f / 32767.0f);
    const float angle = float(CRandom::Next()) * kRandomAngleStep;
    const float d = std::sqrt(a * a + b * b);
    CRandom::Seed(21);
    // Like the sparks, stars spawn on ticks 1 and 2 and then every delay after: 7.
    EXPECT_EQ(SpawnTicks(*stars, 7, {"Star"}), (std::vector<int>{1, 2, 7}));

    CEntity* star = Made({"Star"}).front();
    EXPECT_EQ(star->GetParent(), owner);
    // The offset is scaled to length 10, which is fSourceRadius. Note that b goes to x and a goes
    // to y.
    const CVector3 v(10.0f * b / d, 10.0f * a / d, 0.0f);
    // The maker's scale of 3 is gone, and the star sits at the owner's position plus the circle
    // offset.
    ExpectMatrixNear(star->GetMatrix(), MatrixTranslation(100 + v.x, 200 + v.y, 0.006f));
    EXPECT_EQ(star->GetModel()->dwTextureFactor, 0xFFFFFFFFu);
    // There are exactly two prefix AIs: the random turn first, then the mover carrying the drawn
    // speed.
    ASSERT_EQ(star->GetPrefixAIs().size(), 2u);
    auto* turn = dynamic_cast<CAIMatrix*>(star->GetPrefixAIs()[0]);
    auto* mover = dynamic_cast<CAIMoveByVector*>(star->GetPrefixAIs()[1]);
    ASSERT_NE(turn, nullptr);
    ASSERT_NE(mover, nullptr);
    ExpectMatrixNear(turn->GetMatrix(), MatrixRotationZ(angle));
    EXPECT_FLOAT_EQ(mover->GetSpeed(), speed);
    EXPECT_NEAR(Vec3Length(mover->GetVector()), 10.0f, 1e-4f);   // not normalised
    auto* place = dynamic_cast<CAIMatrix*>(star->GetSuffixAIs().front());
    ASSERT_NE(place, nullptr);
    // The suffix CAIMatrix holds the same placement as the star's own matrix.
    ExpectMatrixNear(place->GetMatrix(), star->GetMatrix());
}

TEST_F(SparksAndStars, StarsWaitWhileTheOwnerIsHiddenAndStartAtItWithRadiusZero)
{
    enXml element("AI");
        Fill(element, {{"iDelay", "5"}, {"sParticlesNames", "Star"}});
    enXml* colors = element.AddChild("VertexColorsTable");
    colors->AddChild("C")->SetStringAttribute("Value", "ff00ff00");
    CEntity* owner = nullptr;
    auto*    stars = Emitter<CAIStarsGenerator>(element, &owner);
    owner->SetMatrix(MatrixTranslation(1, 2, 3));
    owner->SetVisible(false);
    owner->UpdateGlobalVisibility();
    // While the owner is hidden, nothing spawns and the tick counter does not advance.
    EXPECT_TRUE(SpawnTicks(*stars, 10, {"Star"}).empty());
    EXPECT_EQ(stars->GetTickCounter(), 0);
    owner->SetVisible(true);
    owner->UpdateGlobalVisibility();
    // After the owner is shown, stars spawn on its first two ticks, just as on a fresh start.
    EXPECT_EQ(SpawnTicks(*stars, 2, {"Star"}), (std::vector<int>{1, 2}));
    for (CEntity* star : Made({"Star"})) {
        // Without bSpawnAsChild, the stars are roots. Without fSourceRadius, they start at the
        // owner's own position and their move vector has an x of 0.
        EXPECT_EQ(star->GetParent(), nullptr);
        ExpectMatrixNear(star->GetMatrix(), MatrixTranslation(1, 2, 3.006f));
        // Index 1 is the mover, following the prefix order checked in the previous test.
        EXPECT_EQ(dynamic_cast<CAIMoveByVector*>(star->GetPrefixAIs()[1])->GetVector().x, 0.0f);
        // The colour string from "Value" ends up on the star's model as its texture factor.
        EXPECT_EQ(star->GetModel()->dwTextureFactor, 0xff00ff00u);
    }
}

}  // namespace
