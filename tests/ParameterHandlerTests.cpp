/*
 * Tests ParameterHandler against a BareProcessor: float parameters are registered, createTree
 * publishes them to the processor, and update functions bound to ids receive values from
 * pollUpdates or forwardCurrentValue. The polls show that a value is forwarded only when it
 * differs from the last forwarded one, and that the first poll compares against zero. A parameter
 * with the shared smoother moves toward its target one step per poll. Registration must finish
 * before createTree, and later additions are refused.
 */
#include "TestHelpers.h"
#include "processor/FiniteFloatParameter.h"

#include <gtest/gtest.h>

using lumo::test::BareProcessor;

namespace
{
    /** A registry with three float parameters, each recording what it is sent. */
    struct RegistryRig
    {
        // Three parameters: a on 0–1 defaulting to 0, b on 0–10 defaulting to 5, and smoothed
        // bound to the shared smoother. The tree is created last.
        RegistryRig()
        {
            handler.addFloatParam ("a", {}, { 0.0f, 1.0f }, 0.0f, nullptr, {}, {});
            handler.addFloatParam ("b", {}, { 0.0f, 10.0f }, 5.0f, nullptr, {}, {});
            handler.addFloatParam ("smoothed", {}, { 0.0f, 1.0f }, 0.0f, smoother, {}, {});
            handler.createTree();
        }

        // Sets a plain value through the value tree state, as a host or editor would.
        void set (const char* id, float plain)
        {
            lumo::test::setPlain (handler.getValueTreeState(), id, plain);
        }

        void record (const char* id)
        {
            // The id is copied into a std::string, so the callback stores values under its own key
            // rather than the caller's pointer.
            handler.addUpdateFunction (id, [this, name = std::string (id)] (float v) { received[name].push_back (v); });
        }

        // Declared before handler, which is built from it. Members are initialised in declaration
        // order, so the processor exists by then.
        BareProcessor processor;
        std::shared_ptr<ParameterHandler::Smoother> smoother = std::make_shared<ParameterHandler::Smoother>();
        ParameterHandler handler { processor };
        std::map<std::string, std::vector<float>> received;
    };
}

TEST (ParameterHandler, ParametersReachTheHostInRegistrationOrderNamedByTheirIds)
{
    RegistryRig rig;
    const auto& parameters = rig.processor.getParameters();

    ASSERT_EQ (parameters.size(), 3);
    const char* expected[] = { "a", "b", "smoothed" };

    for (int i = 0; i < 3; ++i)
    {
        auto* p = dynamic_cast<FiniteFloatParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected[i]);
        EXPECT_EQ (p->getName (100), expected[i]);
        EXPECT_EQ (p->getLabel(), expected[i]);
        EXPECT_EQ (p->getVersionHint(), 1);
    }
}

TEST (ParameterHandler, FirstPollForwardsEveryValueThatIsNotZero)
{
    RegistryRig rig;
    rig.record ("a");
    rig.record ("b");

    rig.handler.pollUpdates();

    // a's default 0 equals the starting last value, so it is not forwarded.
    EXPECT_TRUE (rig.received["a"].empty()); // 0 equals the missing last value
    ASSERT_EQ (rig.received["b"].size(), 1u);
    EXPECT_FLOAT_EQ (rig.received["b"][0], 5.0f);

    rig.handler.pollUpdates();
    EXPECT_EQ (rig.received["b"].size(), 1u) << "an unchanged value is not forwarded again";
}

TEST (ParameterHandler, ChangesSmallerThanFloatResolutionAreNotForwarded)
{
    RegistryRig rig;
    rig.record ("b");
    rig.handler.pollUpdates();

    auto* raw = rig.handler.getRawValuePointer ("b");
    // 1 + ε/2 lies halfway between 1 and the next float and rounds to 1, so the stored value is 5
    // again and no update follows. 5.001 is a real change.
    raw->store (5.0f * (1.0f + 0.5f * std::numeric_limits<float>::epsilon()));
    rig.handler.pollUpdates();
    EXPECT_EQ (rig.received["b"].size(), 1u);

    raw->store (5.001f);
    rig.handler.pollUpdates();
    ASSERT_EQ (rig.received["b"].size(), 2u);
    EXPECT_FLOAT_EQ (rig.received["b"][1], 5.001f);
}

TEST (ParameterHandler, FunctionsRegisteredLaterReceiveTheUnchangedValue)
{
    RegistryRig rig;
    // With nothing bound, b's 5 is not recorded as forwarded, so a function added afterwards still
    // receives it on the next poll.
    rig.handler.pollUpdates(); // nothing registered: nothing recorded as forwarded

    rig.record ("b");
    rig.handler.pollUpdates();

    ASSERT_EQ (rig.received["b"].size(), 1u);
    EXPECT_FLOAT_EQ (rig.received["b"][0], 5.0f);
}

TEST (ParameterHandler, SmoothedValueRampsOneStepPerPoll)
{
    RegistryRig rig;
    rig.record ("smoothed");
    // A 44-step ramp from 0 to 1: poll k forwards k/44, and the 44th lands exactly on 1.
    rig.smoother->reset (44);

    rig.set ("smoothed", 1.0f);

    for (int i = 1; i <= 44; ++i)
        rig.handler.pollUpdates();

    const auto& got = rig.received["smoothed"];
    ASSERT_EQ (got.size(), 44u);

    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR (got[i], (float) (i + 1) / 44.0f, 1.0e-5f) << "step " << i;

    EXPECT_EQ (got.back(), 1.0f);

    rig.handler.pollUpdates();
    EXPECT_EQ (got.size(), 44u) << "nothing more once the ramp has arrived";
}

TEST (ParameterHandler, MoveDuringARampCompletesTheRampFirst)
{
    RegistryRig rig;
    rig.record ("smoothed");
    rig.smoother->reset (4);

    rig.set ("smoothed", 1.0f);
    rig.handler.pollUpdates(); // 0.25
    // The move back to 0 comes after one step. The polls still climb to 1 and then fall in quarter
    // steps, eight forwards in all.
    rig.set ("smoothed", 0.0f);

    for (int i = 0; i < 8; ++i)
        rig.handler.pollUpdates();

    const std::vector<float> expected { 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f };
    const auto& got = rig.received["smoothed"];
    ASSERT_EQ (got.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (got[i], expected[i], 1.0e-6f) << "poll " << i;
}

TEST (ParameterHandler, ForwardCurrentValueCallsEvenWithoutChangeAndKeepsLastValue)
{
    RegistryRig rig;
    rig.record ("b");
    rig.handler.pollUpdates();

    // Forwards b's 5 although it is unchanged; the next poll sees no difference from that value
    // and stays quiet.
    rig.handler.forwardCurrentValue ("b");
    EXPECT_EQ (rig.received["b"].size(), 2u);

    rig.handler.pollUpdates();
    EXPECT_EQ (rig.received["b"].size(), 2u);
}

TEST (ParameterHandler, WrongRegistrationsAreRefused)
{
    BareProcessor processor;
    ParameterHandler handler { processor };

    EXPECT_TRUE (handler.addParam ("x", {}));
    EXPECT_FALSE (handler.addParam ("x", {})) << "a duplicate ID";

    handler.addFloatParam ("y", {}, { 0.0f, 1.0f }, 0.5f, nullptr, {}, {});
    handler.createTree();

    EXPECT_FALSE (handler.addParam ("z", {})) << "registration after the tree exists";
    // Only one host parameter exists, although both x and y were registered.
    EXPECT_EQ (processor.getParameters().size(), 1);

    int calls = 0;
    handler.addUpdateFunction ("unknown", [&] (float) { ++calls; });
    handler.addUpdateFunction ("x", [&] (float) { ++calls; }); // registered but without a parameter

    handler.pollUpdates();
    handler.forwardCurrentValue ("x");
    handler.forwardCurrentValue ("unknown");

    EXPECT_EQ (calls, 0) << "nothing is read through a missing binding";
    // An unknown id reads as 0, while y reads its default of 0.5.
    EXPECT_EQ (handler.getRawValue ("unknown"), 0.0f);
    EXPECT_EQ (handler.getRawValue ("y"), 0.5f);
}
