// The page script exchange on the simulation backend: values sent into the page, settings and values
// read back, the page-finished and page-state flows, page values kept encrypted across a relaunch, the
// update alert, and the location report and upload for each authorisation status.

#include <algorithm>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "services/AppSecrets.h"
#include "services/CryptoHelper.h"
#include "services/UserDefaultsHelper.h"
#include "tests/flows/PortalFlowFixture.h"
#include "tests/support/CryptoVectors.h"
#include "web/ActivityIndicator.h"
#include "web/JsString.h"
#include "web/SystemLinkGate.h"

namespace {

using namespace Tessrin::IOS;
using Flows::PortalFlowFixture;
using Platform::LocationManager;

// Most tests here work the same way: prepare answers or failures for named scripts, launch or
// click a link, run the simulated world until it is idle, then look at the scripts, alerts, events
// and stored defaults that came out. The derived fixtures build on this one, so each inherits its
// password and its helpers. An expectation placed before the world is idle may look at work that
// is still queued.
class PageScriptFlowTest : public PortalFlowFixture {
protected:
    // Draining the queue here lets a caller check page results right after the click, with no
    // further wait.
    void Click(const std::string& url) {
        world.Web().ClickLink(WebView(), url);
        world.RunUntilIdle();
    }
    std::string Stored(const std::string& key) { return UserDefaultsHelper::GetString(key); }
    // The password comes from the settings; tests give one.
    void SetUp() override {
        PortalFlowFixture::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be asked
        // for here before this one goes on.
        if (IsSkipped()) {
            return;
        }
        ::setenv("TESSRIN_DECRYPTION_PASSWORD", "flow-test-password", 1);
    }
};

TEST_F(PageScriptFlowTest, SendToPageEscapesTheValueAndNeedsNoWebView) {
    // This controller is made by hand before Launch, so it stands apart from the one Container()
    // returns later.
    Controller controller;
    controller.SendToPage("ignored");  // no shared web view yet: nothing happens, nothing is reported
    EXPECT_TRUE(world.Web().Evaluations().empty());
    EXPECT_TRUE(world.Analytics().Events().empty());

    Launch();
    const std::string hostile = "a\"b'c\\d\ne\u2028f</script><script>alert(1)</script>";
    Container().SendToPage(hostile);
    const std::string expected =
        Texts::PageCallbackScriptPrefix + JsString::Literal(hostile) + Texts::PageCallbackScriptSuffix;
    EXPECT_TRUE(Evaluated(expected));
    // The expected text is built with the same JsString::Literal the controller should use, so
    // equality alone would not show a poor escape. This check stands on its own: the closing tag
    // must not survive in the literal.
    EXPECT_EQ(expected.find("</script>"), std::string::npos);

    // The same send is now made to fail. Nobody awaits its result, so the failure has to be
    // handled inside, which shows as no console line starting with "Unhandled".
    world.Web().Fail(expected);
    Container().SendToPage(hostile);
    world.RunUntilIdle();
    EXPECT_EQ(ConsoleLinesStartingWith("Unhandled"), 0);
}

TEST_F(PageScriptFlowTest, PageSettingsAreLowerCasedAndAnEmptyTypeKeepsThePreviousOne) {
    Launch();
    // Mixed case on purpose: "KitScanner" must come back as "kitscanner" and "Field-A" as
    // "field-a".
    world.Web().Answer(Texts::ScannerTypeScript, "KitScanner");
    world.Web().Answer(Texts::ScanTargetScript, "Field-A");
    Platform::Spawn(Container().ReadPageSettingsAsync());
    world.RunUntilIdle();
    EXPECT_EQ(Container().ScannerType, "kitscanner");
    EXPECT_EQ(Controller::ScanResultTarget, "field-a");

    // No answer at all and an empty answer are treated alike: after this second read both fields
    // still hold the values of the first one.
    world.Web().Answer(Texts::ScannerTypeScript, std::nullopt);
    world.Web().Answer(Texts::ScanTargetScript, "");
    Platform::Spawn(Container().ReadPageSettingsAsync());
    world.RunUntilIdle();
    EXPECT_EQ(Container().ScannerType, "kitscanner");
    EXPECT_EQ(Controller::ScanResultTarget, "field-a");

    // A target script that fails is reported with the prefix; the type read before it stays.
    world.Web().Answer(Texts::ScannerTypeScript, "Camera");
    world.Web().Fail(Texts::ScanTargetScript);
    Platform::Spawn(Container().ReadPageSettingsAsync());
    world.RunUntilIdle();
    EXPECT_EQ(Container().ScannerType, "camera");
}

TEST_F(PageScriptFlowTest, AFreshPageReadsItsScannerTypeBeforeAScanCanUseIt) {
    // The answer is set before Launch because launching already finishes the first page, and the
    // test never asks for the settings itself.
    world.Web().Answer(Texts::ScannerTypeScript, "Kit");
    Launch();
    EXPECT_EQ(Container().ScannerType, "kit");
}

TEST_F(PageScriptFlowTest, TheFirstPageAfterARevealOnlyHidesTheIndicator) {
    Launch();
    // OverlayRevealed works once: the next PageFinishedAsync sets it back to false, hides the
    // indicator and stops there, which is why the event count stays the same. Tests that need the
    // full page-finished path clear the flag first.
    Container().OverlayRevealed = true;
    const auto events = world.Analytics().Events().size();
    Platform::Spawn(Container().PageFinishedAsync());
    world.RunUntilIdle();
    EXPECT_FALSE(Container().OverlayRevealed);
    EXPECT_EQ(world.Analytics().Events().size(), events);
}

TEST_F(PageScriptFlowTest, TheFirstFinishedPageMakesThePortalReadyAndChecksForUpdatesOnce) {
    // The answer is one text with six fields split by bars. With "true" in the fifth field and
    // 99.0 in the last, the launch ends in the forced alert.
    world.Web().Answer(Texts::VersionInfoScript, "a|b|c|true|true|99.0");
    Launch();
    EXPECT_TRUE(Container().PortalReady);
    EXPECT_TRUE(HasEvent(Texts::LocationEventName, Texts::ReadyLocationEventValue));
    // One alert, not one per start of the check.
    ASSERT_EQ(world.Alerts().Visible().size(), 1u);
    EXPECT_EQ(world.Alerts().Visible()[0]->Title(), Texts::ForcedUpdateTitle);
    EXPECT_TRUE(Container().UpdateChecked);
    // The user agent got its suffix once the portal was ready.
    EXPECT_TRUE(WebView().CustomUserAgent().has_value());
}

TEST_F(PageScriptFlowTest, UpdateAlertsByMode) {
    Launch();
    auto& manager = PushRegistrationManager::Instance();
    // The first argument picks the alert: 2 shows none, 1 shows one that button 1 closes without
    // opening a link, and 0 shows the forced one, which returns after its link is opened.
    manager.ShowUpdateAlert(2, Container());
    EXPECT_TRUE(world.Alerts().Visible().empty());

    manager.ShowUpdateAlert(1, Container());
    ASSERT_EQ(world.Alerts().Visible().size(), 1u);
    world.Alerts().Visible()[0]->TapButton(1);
    EXPECT_TRUE(world.Alerts().Visible().empty());
    EXPECT_TRUE(world.App().OpenedUrls().empty());

    manager.ShowUpdateAlert(0, Container());
    // One tap does two things here: it opens the update link and puts a new forced alert in place
    // of the tapped one, so exactly one is still visible.
    world.Alerts().Visible()[0]->TapButton(0);
    EXPECT_EQ(world.App().OpenedUrls(), std::vector<std::string>{Texts::UpdateUrl});
    ASSERT_EQ(world.Alerts().Visible().size(), 1u) << "the forced alert comes back";
    EXPECT_EQ(world.Alerts().Visible()[0]->Title(), Texts::ForcedUpdateTitle);
}

// The update link comes from the texts file: what the gate refuses stays in the app, whatever it says.
TEST_F(PageScriptFlowTest, TheUpdateLinkGoesThroughTheGate) {
    Launch();
    std::vector<std::string> console;
    Platform::Console::SetSink([&console](const std::string& line) { console.push_back(line); });
    PushRegistrationManager::Instance().ShowUpdateAlert(0, Container());
    for (const std::string link :
         {"file:///etc/passwd", "smb://evil.example/share", "javascript:alert(1)", "not a url"}) {
        SCOPED_TRACE(link);
        // The alert on screen was put up before this assignment, so its handler has to read the
        // link when it is tapped, not when it is shown. Otherwise the first tap would still use
        // the earlier link and the refusals would not add up to four.
        Texts::UpdateUrl = link;
        ASSERT_EQ(world.Alerts().Visible().size(), 1u) << "the forced alert comes back after each tap";
        world.Alerts().Visible()[0]->TapButton(0);
        // The message after the check is only evaluated when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(world.App().OpenedUrls().empty()) << world.App().OpenedUrls().front();
    }
    Platform::Console::SetSink({});
    // Each of the four links must leave its own refusal line; a link dropped silently would make
    // the count fall short.
    const auto refused = std::count_if(console.begin(), console.end(), [](const std::string& line) {
        return line.starts_with(SystemLinkGate::kRefusedPrefix);
    });
    EXPECT_EQ(refused, 4);
}

TEST_F(PageScriptFlowTest, AFailingVersionScriptLeavesTheUpdateUncheckedSoTheNextPageAsksAgain) {
    // The failure belongs to the launch page alone, while the answer on the next line holds for
    // the other pages. The launch therefore gets no version, and the click on orders/2 gets one
    // and completes the check.
    world.Web().Page(Texts::BaseUrlEnvironment0).Fail(Texts::VersionInfoScript);
    world.Web().Answer(Texts::VersionInfoScript, "a|b|c|true|false|99.0");
    Launch();
    EXPECT_FALSE(Container().UpdateChecked);
    EXPECT_TRUE(world.Alerts().Visible().empty());
    Click(Portal("orders/2"));
    EXPECT_TRUE(Container().UpdateChecked);
}

TEST_F(PageScriptFlowTest, TheTabletScriptRunsOnlyOnAPadAndOnlyForItsPage) {
    Launch();
    Click(Portal("dashboard"));
    EXPECT_FALSE(Evaluated(Texts::TabletPageScript));
    // Both conditions are tried apart before they are joined: the right page on another device,
    // then a pad on another page, and only then a pad on the dashboard.
    world.GetDevice().SetUserInterfaceIdiom(Platform::Device::kPadIdiom);
    Click(Portal("orders/3"));
    EXPECT_FALSE(Evaluated(Texts::TabletPageScript));
    // With the flag still set, PageFinishedAsync would only hide the indicator, and the script
    // would stay away for the wrong reason.
    Container().OverlayRevealed = false;
    Platform::Spawn(Container().PageFinishedAsync());
    world.RunUntilIdle();
    // The query is part of the test: "dashboard?x=1" must still count as the dashboard page.
    Click(Portal("dashboard?x=1"));
    Container().OverlayRevealed = false;
    Platform::Spawn(Container().PageFinishedAsync());
    world.RunUntilIdle();
    EXPECT_TRUE(Evaluated(Texts::TabletPageScript));
}

TEST_F(PageScriptFlowTest, AFinishedPageWithoutAUrlKeepsTheRememberedLastPage) {
    Launch();
    UserDefaultsHelper::SaveString(Portal("orders/9"), Texts::LastPageKey);
    // A new web view that has loaded nothing has no URL to remember. Both page-finished entry
    // points are then run, and neither may overwrite the stored orders/9 address.
    Controller::SharedWebView = std::make_shared<Platform::WebView>(Platform::Rect{}, nullptr);
    Container().OverlayRevealed = false;
    Container().OnPageFinished();
    Platform::Spawn(Container().PageFinishedAsync());
    world.RunUntilIdle();
    EXPECT_EQ(Stored(Texts::LastPageKey), Portal("orders/9"));
}

TEST_F(PageScriptFlowTest, PageValuesAreStoredEncryptedAndRestoredEscapedAfterARelaunch) {
    Launch();
    const std::string first = "user\"name'\\\n\u2028</script>";
    const std::string second = "token-2";
    // With an empty answer from the first script, the pair is taken from the other two: First from
    // the second script and Second from the third.
    world.Web().Answer(Texts::PageValueScript1, "");
    world.Web().Answer(Texts::PageValueScript2, first);
    world.Web().Answer(Texts::PageValueScript3, second);
    // The task only moves on while the world runs, so completion is asserted before Result() is
    // read.
    const auto saved = Controller::SavePageValuesAsync();
    world.RunUntilIdle();
    ASSERT_TRUE(saved.IsCompleted());
    EXPECT_EQ(saved.Result().First, first);
    EXPECT_EQ(saved.Result().Second, second);

    // Reloading the defaults plays the relaunch: what follows has to come from what was really
    // stored, not from values held in memory.
    world.ReloadDefaults();
    const std::string atRest = Stored(PushRegistrationManager::EncryptedValueKey());
    // The plain value begins with "user", so finding that text in the stored string would mean it
    // was written in clear.
    EXPECT_EQ(atRest.find("user"), std::string::npos) << "encrypted at rest";
    EXPECT_EQ(CryptoHelper::Decrypt(atRest, UserDefaultsHelper::DecryptionPassword()), first);

    Platform::Spawn(Container().RestorePageValuesAsync(WebView()));
    world.RunUntilIdle();
    // The restored script must carry the decrypted values as escaped literals, since the first one
    // holds quotes, a newline and a closing tag that would otherwise end the string early.
    EXPECT_TRUE(Evaluated(Texts::RestoreScriptPrefix + JsString::Literal(first) + Texts::RestoreScriptMiddle +
                          JsString::Literal(second) + Texts::RestoreScriptSuffix));
    EXPECT_TRUE(HasEvent(Texts::PageValuesEventName, Texts::PageValuesRestoredValue));
}

// Nothing to restore: one value only, or values stored under another password (a new settings file; the
// pair made by the openssl command line) whose encrypted texts are no page values, and a value that is
// not in the encrypted form at all (cut short, its separator lost, broken Base64, in clear): page values
// are only ever stored encrypted, so there is no clear value to put back.
TEST_F(PageScriptFlowTest, ValuesThatCannotBeRestoredPutNothingInThePageAndTheOverlaysHide) {
    const auto vectors = TestSupport::ReadCryptoVectors("user-pair.tsv");
    ASSERT_FALSE(vectors.empty());
    const auto& stored = vectors.front();  // password, stored first, stored second, first, second
    ASSERT_EQ(stored.size(), 5u);
    // The override comes before the launch and before Encrypt is called, so "one" and "two" are
    // encrypted under the new password while the pair from the vector file belongs to another.
    AppSecrets::Override(AppSecrets::kDecryptionPassword, "a new password");
    Launch();
    const std::string good = CryptoHelper::Encrypt("one", UserDefaultsHelper::DecryptionPassword());
    const std::string other = CryptoHelper::Encrypt("two", UserDefaultsHelper::DecryptionPassword());
    std::string withoutSeparator = good;
    // The encrypted form holds a semicolon between its parts; removing that one character leaves
    // the rest of the text intact.
    withoutSeparator.erase(withoutSeparator.find(';'), 1);
    std::string brokenBase64 = good;
    // Neither the asterisk nor the exclamation mark belongs to the Base64 alphabet, so these three
    // characters make the text impossible to decode while its length stays the same.
    brokenBase64.replace(2, 3, "*!*");
    // In the last four rows one value is sound and the other is damaged, so a single bad value
    // must stop the whole restore. The damage is in the second value once, to show that both are
    // checked.
    const std::vector<std::pair<std::string, std::string>> rows = {{"only", ""},
                                                                   {stored[1], stored[2]},
                                                                   {good.substr(0, good.size() - 5), other},
                                                                   {withoutSeparator, other},
                                                                   {other, brokenBase64},
                                                                   {"in clear", other}};
    for (const auto& [first, second] : rows) {
        UserDefaultsHelper::SaveString(first, PushRegistrationManager::EncryptedValueKey());
        UserDefaultsHelper::SaveString(second, PushRegistrationManager::SecondValueKey());
        // The row before has hidden the overlay, so it is shown again here; without this the check
        // below would pass from the second row on without proving anything.
        Controller::LaunchOverlay->SetHidden(false);
        // Counting evaluations catches any script sent to the page, not just the expected restore
        // script.
        const auto before = world.Web().Evaluations().size();
        Platform::Spawn(Container().RestorePageValuesAsync(WebView()));
        world.RunUntilIdle();
        EXPECT_EQ(world.Web().Evaluations().size(), before) << first;
        EXPECT_TRUE(Controller::LaunchOverlay->Hidden()) << first;
    }
    EXPECT_FALSE(HasEvent(Texts::PageValuesEventName, Texts::PageValuesRestoredValue));
}

TEST_F(PageScriptFlowTest, AResetModeClearsTheStoredValuesOnEveryPageCheck) {
    Launch();
    // The mode and values are written after the launch, so the explicit page check below is the
    // one that meets them.
    UserDefaultsHelper::SaveString(Texts::ResetModeValue1, PushRegistrationManager::StartModeKey());
    UserDefaultsHelper::SaveString("a", PushRegistrationManager::EncryptedValueKey());
    UserDefaultsHelper::SaveString("b", PushRegistrationManager::SecondValueKey());
    Platform::Spawn(Container().CheckPageStateAsync());
    world.RunUntilIdle();
    EXPECT_EQ(Stored(PushRegistrationManager::EncryptedValueKey()), "");
    EXPECT_EQ(Stored(PushRegistrationManager::SecondValueKey()), "");
}

TEST_F(PageScriptFlowTest, AVerificationPageThatRejectsTheStoredModeClearsAllFourAndOffersTheStartPage) {
    Launch();
    const std::string verify = AppDelegate::BaseUrl + Texts::PagePathC;
    // An empty answer to the start mode script is how this page rejects the stored mode; the
    // fixture further down answers "Keep" instead.
    world.Web().Page(verify).Answer(Texts::StartModeScript, "");
    Click(verify);
    // Visiting the page already runs a page check, so the mode, the values and the last page are
    // stored only after the click and are still there for the check started by hand.
    UserDefaultsHelper::SaveString(Texts::ModeValueB, PushRegistrationManager::StartModeKey());
    UserDefaultsHelper::SaveString("a", PushRegistrationManager::EncryptedValueKey());
    UserDefaultsHelper::SaveString("b", PushRegistrationManager::SecondValueKey());
    UserDefaultsHelper::SaveString(verify, Texts::LastPageKey);
    Container().SkipNextModeCheck = false;
    // An alert left over from the click is dismissed first, so the last visible alert below is the
    // one raised by this check.
    world.Alerts().Visible().empty() ? void() : world.Alerts().Visible()[0]->TapButton(0);
    Platform::Spawn(Container().CheckPageStateAsync());
    world.RunUntilIdle();
    for (const std::string& key :
         {PushRegistrationManager::EncryptedValueKey(), PushRegistrationManager::SecondValueKey(),
          PushRegistrationManager::StartModeKey(), Texts::LastPageKey}) {
        EXPECT_EQ(Stored(key), "") << key;
    }
    ASSERT_FALSE(world.Alerts().Visible().empty());
    EXPECT_EQ(world.Alerts().Visible().back()->Message(), Texts::ReloadAlertMessage);
    // The overlay goes away only as a result of answering the alert, so the button is tapped
    // before the overlay is checked.
    world.Alerts().Visible().back()->TapButton(0);
    EXPECT_TRUE(Controller::LaunchOverlay->Hidden());
}

// A verification page that keeps the stored mode, with the values "one" and "two" stored encrypted.
class VerificationPageTest : public PageScriptFlowTest {
protected:
    void SetUp() override {
        PageScriptFlowTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Launching before anything is stored leaves the mode and the values for the test's own
        // click, so the launch page cannot restore them first.
        Launch();
        verify = AppDelegate::BaseUrl + Texts::PagePathC;
        world.Web().Page(verify).Answer(Texts::StartModeScript, "Keep");
        UserDefaultsHelper::SaveString(Texts::ModeValueB, PushRegistrationManager::StartModeKey());
        UserDefaultsHelper::SaveString(CryptoHelper::Encrypt("one", UserDefaultsHelper::DecryptionPassword()),
                                       PushRegistrationManager::EncryptedValueKey());
        UserDefaultsHelper::SaveString(CryptoHelper::Encrypt("two", UserDefaultsHelper::DecryptionPassword()),
                                       PushRegistrationManager::SecondValueKey());
    }

    std::string verify;
    // Built from the plain texts "one" and "two", because the page must receive the decrypted
    // values and not what is stored.
    const std::string restore = Texts::RestoreScriptPrefix + JsString::Literal("one") +
                                Texts::RestoreScriptMiddle + JsString::Literal("two") +
                                Texts::RestoreScriptSuffix;
};

TEST_F(VerificationPageTest, AVerificationPageWithAKeptModeRestoresTheValues) {
    Click(verify);
    EXPECT_TRUE(Evaluated(restore));
}

// A restore script that fails brings no page that would take the overlays away: the restore does.
TEST_F(VerificationPageTest, AFailingRestoreHidesBothOverlays) {
    // The failure is tied to this exact script on this page, so the other scripts of the page
    // still run as usual.
    world.Web().Page(verify).Fail(restore);
    Click(verify);
    EXPECT_TRUE(Evaluated(restore));
    EXPECT_FALSE(HasEvent(Texts::PageValuesEventName, Texts::PageValuesRestoredValue));
    EXPECT_TRUE(Controller::LaunchOverlay->Hidden());
    EXPECT_EQ(Controls::ActivityIndicator::Current, nullptr) << "the activity overlay stayed up";
}

TEST_F(PageScriptFlowTest, ALoginPageStoresTheValuesAndRegistersTheDevice) {
    Launch();
    const std::string login = AppDelegate::BaseUrl + Texts::PagePathA;
    world.Web()
        .Page(login)
        .Answer(Texts::PageValueScript1, "")
        .Answer(Texts::PageValueScript2, "v1")
        .Answer(Texts::PageValueScript3, "v2");
    UserDefaultsHelper::SaveString(Texts::ModeValueB, PushRegistrationManager::StartModeKey());
    // The manager is a shared instance whose counter may already have moved during the launch, so
    // only the difference is compared. One login page adds two calls.
    const int registrations = PushRegistrationManager::Instance().RegisterDeviceCalls();
    Click(login);
    EXPECT_EQ(CryptoHelper::Decrypt(Stored(PushRegistrationManager::EncryptedValueKey()),
                                    UserDefaultsHelper::DecryptionPassword()),
              "v1");
    EXPECT_EQ(PushRegistrationManager::Instance().RegisterDeviceCalls(), registrations + 2);
    EXPECT_TRUE(HasEvent(Texts::PageTestEventName, Texts::PageTestEventValue));
}

TEST_F(PageScriptFlowTest, APasswordResetPageSkipsTheNextModeCheck) {
    Launch();
    Click(AppDelegate::BaseUrl + Texts::PagePathG);
    EXPECT_TRUE(Container().SkipNextModeCheck);
    // The skip is used up by one page: the reset page sets the flag and this next page clears it
    // again.
    Click(AppDelegate::BaseUrl + Texts::PagePathC);
    EXPECT_FALSE(Container().SkipNextModeCheck);
}

// --- Location.

class LocationFlowTest : public PageScriptFlowTest {
protected:
    // Status, service switch and position are all set before the launch, so the portal starts with
    // them in place. 52.5 and 13.25 are exact in binary, so their decimal text has no rounding
    // tail.
    void Ready(int status, bool servicesOn = true) {
        world.Location().SetAuthorizationStatus(status);
        world.Location().SetLocationServicesEnabled(servicesOn);
        world.Location().DeliverLocations({{52.5, 13.25}});
        Launch();
        world.RunUntilIdle();
    }
    // The coordinates go to the page as two string literals, and the separator and suffix are the
    // ones named for the scan script.
    std::string FoundScript() const {
        return Texts::LocationScriptPrefix + JsString::Literal("52.5") + Texts::ScanScriptSeparator +
               JsString::Literal("13.25") + Texts::ScanScriptSuffix;
    }
};

TEST_F(LocationFlowTest, EachAuthorisationStatusGivesItsReport) {
    // The two flags are independent: found expects the script with the coordinates, fallback
    // expects the fallback script. Allowed access with services switched off expects both, and an
    // undecided user expects neither.
    struct Row {
        int status;
        bool servicesOn;
        bool found;
        bool fallback;
    };
    const std::vector<Row> rows = {
        {LocationManager::kAuthorizedAlways, true, true, false},
        {LocationManager::kAuthorizedWhenInUse, true, true, false},
        {LocationManager::kAuthorizedAlways, false, true, true},
        {LocationManager::kDenied, true, false, true},
        {LocationManager::kRestricted, true, false, true},
        {LocationManager::kNotDetermined, true, false, false},
    };
    Ready(LocationManager::kAuthorizedAlways);
    for (const auto& row : rows) {
        world.Web().Answer(Texts::LocationFallbackScript, "none");
        world.Location().SetAuthorizationStatus(row.status);
        world.Location().SetLocationServicesEnabled(row.servicesOn);
        // A status change can trigger a report by itself. Draining that work before the count is
        // taken keeps it out of this row's scripts.
        world.RunUntilIdle();
        const auto before = world.Web().Evaluations().size();
        Container().UpdateLocation(false);
        world.RunUntilIdle();
        // Only scripts evaluated from the noted position on are looked at, so a report from an
        // earlier row cannot satisfy this one.
        const auto scripts = world.Web().EvaluatedScripts(before);
        const auto has = [&](const std::string& s) {
            return std::find(scripts.begin(), scripts.end(), s) != scripts.end();
        };
        EXPECT_EQ(has(FoundScript()), row.found) << row.status << row.servicesOn;
        EXPECT_EQ(has(Texts::LocationFallbackScript), row.fallback) << row.status << row.servicesOn;
    }
    EXPECT_TRUE(Container().ToastLabel->Hidden());
}

TEST_F(LocationFlowTest, ReportsWaitForThePortalAndStayOffInTheLocationOffMode) {
    world.Location().SetAuthorizationStatus(LocationManager::kAuthorizedAlways);
    world.Location().DeliverLocations({{52.5, 13.25}});
    Controller controller;
    // The position and the permission are both there, so the only thing holding the report back is
    // that this controller has no ready portal.
    controller.UpdateLocation(false);
    world.RunUntilIdle();
    EXPECT_FALSE(Evaluated(FoundScript())) << "no portal yet";

    Ready(LocationManager::kAuthorizedAlways);
    // Stored after the launch, so the mode is read when the update is requested and not just at
    // the start.
    UserDefaultsHelper::SaveString(Texts::LocationOffModeValue, PushRegistrationManager::StartModeKey());
    Container().UpdateLocation(true);
    world.RunUntilIdle();
    EXPECT_FALSE(Evaluated(FoundScript()));
}

TEST_F(LocationFlowTest, APageAfterTheReadyOneReportsTheLocationAndTheToastKeepsTheText) {
    Ready(LocationManager::kAuthorizedWhenInUse);
    Click(Portal("orders/1"));
    EXPECT_TRUE(Evaluated(FoundScript()));
    // The toast shows the bare coordinates rather than script literals, and it keeps its text
    // after it has been hidden.
    EXPECT_EQ(Container().ToastLabel->Text(), Texts::LocationToastPrefix + "52.5" +
                                                  Texts::ScanScriptSeparator + "13.25" +
                                                  Texts::LocationToastSuffix);
    EXPECT_TRUE(Container().ToastLabel->Hidden());
}

TEST_F(LocationFlowTest, ThePageReportWritesTheCoordinatesInTheUsersLocaleAsTheUploadDoes) {
    // The comma is the decimal separator, so 52.5 is written "52,5" and 13.25 is written "13,25",
    // both in the page script and in the line logged by the upload.
    world.Provide(std::make_shared<Platform::Locale>(","));
    Ready(LocationManager::kAuthorizedWhenInUse);
    Container().LocationUploadEnabled = true;
    Container().UpdateLocation(true);
    world.RunUntilIdle();
    EXPECT_TRUE(Evaluated(Texts::LocationScriptPrefix + JsString::Literal("52,5") +
                          Texts::ScanScriptSeparator + JsString::Literal("13,25") + Texts::ScanScriptSuffix));
    EXPECT_EQ(ConsoleLinesStartingWith("52,5" + Texts::LocationLogSeparator + "13,25"), 1);
}

TEST_F(LocationFlowTest, AnUndecidedUserIsAskedOnceAndTheAnswerReportsWithTheUpload) {
    Ready(LocationManager::kNotDetermined);
    // Two pages ask for the location while the user has not decided. If each added its own
    // handler, the later answer would bring two reports instead of one.
    Click(Portal("orders/1"));
    Click(Portal("orders/2"));
    EXPECT_FALSE(Evaluated(FoundScript()));
    Container().LocationUploadEnabled = true;
    // Changing the status plays the user's answer. The upload flag is set just before, so the same
    // answer has to bring the report, the upload and one start of the proximity service.
    world.Location().SetAuthorizationStatus(LocationManager::kAuthorizedAlways);
    world.RunUntilIdle();
    const auto scripts = ScriptsEvaluated();
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), FoundScript()), 1) << "one handler, one report";
    const auto& calls = world.Proximity().Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "start"), 1);
    // The upload went to the back end's client (a worker), with the location texts.
    EXPECT_EQ(ConsoleLinesStartingWith("52.5" + Texts::LocationLogSeparator + "13.25"), 1);
}

// A stored value that no longer decrypts (another password; the pair made by the openssl command line)
// still goes with the location, as it is stored: the back end decides (the value sent is checked against
// a loopback back end in LocationUploadTest).
TEST_F(LocationFlowTest, AStoredValueThatNoLongerDecryptsIsStillUploaded) {
    const auto rows = TestSupport::ReadCryptoVectors("user-pair.tsv");
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows.front().size(), 5u);
    AppSecrets::Override(AppSecrets::kDecryptionPassword, "a new password");
    Ready(LocationManager::kAuthorizedWhenInUse);
    // This is the first stored text of the vector pair, made under another password than the
    // override above, so it cannot be turned back into its plain value here.
    UserDefaultsHelper::SaveString(rows.front()[1], PushRegistrationManager::EncryptedValueKey());
    // The coordinates are passed in directly, so neither the permission nor a position reading
    // plays a part; the log line shows that the upload still went ahead.
    Platform::Spawn(Controller::UploadLocationAsync({52.5, 13.25}));
    world.RunUntilIdle();
    EXPECT_EQ(ConsoleLinesStartingWith("52.5" + Texts::LocationLogSeparator + "13.25"), 1);
}

TEST_F(LocationFlowTest, TheUploadReadsNothingWithoutAuthorisationAndUsesTheLocaleOtherwise) {
    for (const int status :
         {LocationManager::kDenied, LocationManager::kRestricted, LocationManager::kNotDetermined}) {
        world.Location().SetAuthorizationStatus(status);
        Controller controller;
        Platform::Spawn(controller.UploadCurrentLocationAsync());
        // The world is run inside the loop so that the spawned upload ends while its controller
        // still exists.
        world.RunUntilIdle();
    }
    EXPECT_EQ(ConsoleLinesStartingWith("52"), 0);

    // The user's locale writes a decimal comma.
    world.Provide(std::make_shared<Platform::Locale>(","));
    world.Location().SetAuthorizationStatus(LocationManager::kAuthorizedWhenInUse);
    // A negative value below one checks the sign and the leading zero as well: -0.125 must be
    // written "-0,125".
    world.Location().DeliverLocations({{52.5, -0.125}});
    world.RunUntilIdle();
    Controller controller;
    // Cleared on purpose, so that a place manager found afterwards must have been made by the
    // upload itself.
    controller.LocationPlaces.reset();
    Platform::Spawn(controller.UploadCurrentLocationAsync());
    world.RunUntilIdle();
    EXPECT_NE(controller.LocationPlaces, nullptr) << "made on the first run";
    EXPECT_EQ(ConsoleLinesStartingWith("52,5" + Texts::LocationLogSeparator + "-0,125"), 1);
}

}  // namespace

namespace {

class ProximitySetUpTest : public PageScriptFlowTest {
protected:
    // The whole call log is counted, so the expected numbers are running totals: 0, then 1, then
    // still 1 after the failed third run.
    int Starts() {
        const auto& calls = world.Proximity().Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "start"));
    }
};

TEST_F(ProximitySetUpTest, TheKeyAndOptionsGoFirstAndOnlyAlwaysAuthorisationStartsTheService) {
    // Set directly because this test never launches the app; the controller is made by hand too.
    AppDelegate::ProximityApiKey = "key-1";
    Controller controller;
    world.Location().SetAuthorizationStatus(LocationManager::kAuthorizedWhenInUse);
    world.RunUntilIdle();
    controller.SetUpProximity();
    // The key and its option are handed over even when the permission is too weak to start the
    // service.
    EXPECT_EQ(world.Proximity().ApiKey(), "key-1");
    EXPECT_EQ(world.Proximity().ApiKeyOptions().at(Texts::ProximityOptionKey), Texts::ProximityOptionValue);
    EXPECT_EQ(Starts(), 0);

    world.Location().SetAuthorizationStatus(LocationManager::kAuthorizedAlways);
    world.RunUntilIdle();
    controller.SetUpProximity();
    EXPECT_EQ(Starts(), 1);

    // Without its place manager the third run must neither start the service nor throw out of
    // SetUpProximity; the failure shows up as at least one more analytics event.
    controller.LocationPlaces.reset();
    const auto errors = world.Analytics().Events().size();
    controller.SetUpProximity();
    EXPECT_EQ(Starts(), 1);
    EXPECT_GT(world.Analytics().Events().size(), errors) << "a missing place manager is a reported failure";
}

}  // namespace
