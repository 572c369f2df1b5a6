/*
 * Runs the built ekyc-host binary as a child process and judges it from outside: by its exit code,
 * the JSON lines on its stdout and the text on its stderr. Most tests go through runHost, which
 * feeds the host a script of JSON commands, waits for it to end and returns a HostRun, whose
 * messages are then picked out by type. The expected codes are 0 for a script that ran through, 1
 * for a failed command, 2 for a refused option and 128 plus the signal number after SIGTERM. Two
 * tests start a QProcess themselves, since they change the environment, and one of them also acts
 * while the host is still running.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>

#include "support/qt_printers.h"

namespace {

// What a finished host left behind. A crash leaves exitCode at -1, which no test expects, so it
// cannot pass for a result.
struct HostRun {
  int exitCode = -1;
  QList<QJsonObject> lines;  // stdout, one JSON object a line
  QString stderrText;

  // Keeps the order of the output, so last() on the result is the latest message of that type. A
  // type that never came gives an empty list, so callers check the size before they index.
  QList<QJsonObject> ofType(const QString& type) const {
    QList<QJsonObject> found;
    for (const QJsonObject& line : lines)
      if (line.value("type").toString() == type) found.append(line);
    return found;
  }
};

// Runs the built host offscreen with a script given on stdin.
HostRun runHost(QStringList arguments, const QStringList& script = {}, bool scriptOnStdin = true) {
  QProcess process;
  process.setProgram(QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host"));
  // Callers that bring their own --script, or test options alone, turn this off.
  if (scriptOnStdin) arguments << "--script" << "-";
  // --offscreen is added for every caller: {"--config", f} with a script on stdin becomes
  // --offscreen --config f --script -.
  process.setArguments(QStringList{"--offscreen"} + arguments);
  process.start();
  EXPECT_TRUE(process.waitForStarted(10000));
  for (const QString& line : script) process.write(line.toUtf8() + "\n");
  // End of input is what lets a script without a quit command end; with the channel left open the
  // host could wait for more lines until the 60 s below run out.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60000)) << "the host did not end";

  HostRun run;
  // exitCode() has no meaning after a crash, so the exit status is asked first.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.stderrText = QString::fromUtf8(process.readAllStandardError());
  for (const QByteArray& raw : process.readAllStandardOutput().split('\n')) {
    // Output that ends in a newline leaves an empty piece after the split, which is no message.
    if (raw.trimmed().isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void. A
    // bad line fails the test but is still appended, as an empty object.
    EXPECT_TRUE(doc.isObject()) << "not one JSON object: " << raw.toStdString();
    run.lines.append(doc.object());
  }
  return run;
}

QString sampleConfig() { return QStringLiteral(EKYC_SOURCE_DIR "/tools/host/sample_config.json"); }

}  // namespace

TEST(HostProcess, ScriptedRunOpensTheNamedScreenAndTakesAScreenshot) {
  QTemporaryDir dir;
  // Only the temporary directory exists at this point; the host has to make "shots" itself.
  const QString shot = dir.filePath("shots/step_one.png");
  const HostRun run = runHost({}, {
                                      R"({"cmd":"config","json":{"partner_code":"P1","env":"dev","screen_id":"/step_one"}})",
                                      R"({"cmd":"wait","route":"/step_one","timeout_ms":5000})",
                                      QStringLiteral(R"({"cmd":"screenshot","path":"%1"})").arg(shot),
                                  });
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();

  const auto answers = run.ofType("config_answer");
  ASSERT_EQ(answers.size(), 1);
  EXPECT_TRUE(answers[0].value("ok").toBool());
  const auto routes = run.ofType("route");
  ASSERT_FALSE(routes.isEmpty());
  // Only the last route message is judged, so others may come before it.
  EXPECT_EQ(routes.last().value("name").toString(), "/step_one");
  EXPECT_EQ(routes.last().value("action").toString(), "replace");

  // Decoding the file shows that it holds a whole picture, where a check for its existence would
  // pass on an empty one.
  const QImage picture(shot);
  ASSERT_FALSE(picture.isNull()) << "no PNG at " << shot.toStdString();
  EXPECT_EQ(picture.size(), QSize(390, 844));
}

TEST(HostProcess, ConfigFileGoesFirstAndBackendReplacesTheAddresses) {
  // The script has no config command, so the one answer and the route can only come from the
  // --config file. The back end is given without a slash at its end and is logged with one.
  const HostRun run = runHost({"--config", sampleConfig(), "--backend", "http://127.0.0.1:9"},
                              {R"({"cmd":"wait","route":"/step_one","timeout_ms":5000})"});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  ASSERT_FALSE(run.lines.isEmpty());
  const auto answers = run.ofType("config_answer");
  ASSERT_EQ(answers.size(), 1);
  EXPECT_TRUE(answers[0].value("ok").toBool());
  // The Dravik address of the file gives way to the back end given on the command line.
  EXPECT_TRUE(run.stderrText.contains("_dravikUrl = http://127.0.0.1:9/;")) << run.stderrText.toStdString();
}

TEST(HostProcess, RefusedConfigMessagePrintsAnErrorAnswer) {
  // The first message has a number where a text belongs, the second a string in place of the
  // object. The valid screen_id in the first shows that one bad member refuses the whole message,
  // and the second answer shows that the script goes on after a refusal.
  const HostRun run = runHost({}, {
                                      R"({"cmd":"config","json":{"color":5,"screen_id":"/step_one"}})",
                                      R"({"cmd":"config","json":"not json"})",
                                  });
  EXPECT_EQ(run.exitCode, 0) << "a refused message is an answer, not a script failure";
  const auto answers = run.ofType("config_answer");
  ASSERT_EQ(answers.size(), 2);
  for (const QJsonObject& answer : answers) {
    EXPECT_FALSE(answer.value("ok").toBool());
    EXPECT_FALSE(answer.value("error").toString().isEmpty());
  }
  EXPECT_TRUE(run.ofType("route").isEmpty()) << "no page opens on a refused message";
}

// A value with a NUL used to end the configuration's log block at its line.
TEST(HostProcess, TheConfigurationLogKeepsEveryLineWhateverTheValues) {
  const HostRun run = runHost({}, {R"({"cmd":"config","json":{"color":"a\u0000b\r\nforged","adjustCreativeName":"last"}})"});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  // The doubled backslashes stand for single ones in the log: the control characters must appear
  // as escapes, not as themselves. The newlines at both ends of the expected text pin the value to
  // one line, so "forged" cannot begin a line of its own.
  EXPECT_TRUE(run.stderrText.contains(QStringLiteral("\n    _color = a\\u0000b\\r\\nforged;\n"))) << run.stderrText.toStdString();
  EXPECT_TRUE(run.stderrText.contains(QStringLiteral("\n    _adjustCreativeName = last;\n"))) << run.stderrText.toStdString();
}

TEST(HostProcess, WaitsForTextOnTheScreen) {
  // The tap behind quit names a widget that does not exist. If quit did not stop the script there,
  // the tap would end the run with a script_error and exit code 1.
  const HostRun run = runHost({}, {
                                      R"({"cmd":"config","json":{"screen_id":"/nowhere"}})",
                                      R"({"cmd":"wait","text":"No route defined for /nowhere","timeout_ms":5000})",
                                      R"({"cmd":"quit"})",
                                      R"({"cmd":"tap","name":"never_reached"})",
                                  });
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  EXPECT_TRUE(run.ofType("script_error").isEmpty());
}

TEST(HostProcess, FailingCommandExitsNonZeroWithAScriptError) {
  struct Case {
    const char* what;
    QString command;
  } cases[] = {
      {"unknown widget", R"({"cmd":"tap","name":"NoSuchWidget"})"},
      {"unknown command", R"({"cmd":"dance"})"},
      {"not JSON", R"({"cmd":"tap",)"},
      {"no cmd member", R"({"name":"x"})"},
      {"route that never comes", R"({"cmd":"wait","route":"/step_two","timeout_ms":50})"},
      {"missing config file", R"({"cmd":"config","file":"/nonexistent/config.json"})"},
      {"host_reply without value", R"({"cmd":"host_reply","channel":"close"})"},
  };
  for (const Case& c : cases) {
    const HostRun run = runHost({}, {R"({"cmd":"sleep","ms":0})", c.command, R"({"cmd":"quit"})"});
    EXPECT_EQ(run.exitCode, 1) << c.what;
    const auto errors = run.ofType("script_error");
    // Needed before errors[0] is read. It leaves the whole test, so the cases after a failing one
    // do not run.
    ASSERT_EQ(errors.size(), 1) << c.what;
    EXPECT_EQ(errors[0].value("line").toInt(), 2) << c.what;
    EXPECT_FALSE(errors[0].value("error").toString().isEmpty()) << c.what;
  }
}

TEST(HostProcess, ScriptFromAFile) {
  QTemporaryDir dir;
  QFile script(dir.filePath("run.jsonl"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The comment and the blank line have to be skipped before parsing, since a line that is not
  // JSON fails a script. The wait also shows that timeout_ms may be left out.
  script.write("# comments and blank lines are skipped\n\n{\"cmd\":\"config\",\"file\":\"" + sampleConfig().toUtf8() +
               "\"}\n{\"cmd\":\"wait\",\"route\":\"/step_one\"}\n");
  // Closing flushes QFile's buffer, so the host finds the whole script on disk.
  script.close();
  const HostRun run = runHost({"--script", script.fileName()}, {}, false);
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  const auto answers = run.ofType("config_answer");
  ASSERT_EQ(answers.size(), 1);
  EXPECT_TRUE(answers[0].value("ok").toBool());
}

// The host's own --platform picks the phone platform; Qt must not take it for its display plugin.
TEST(HostProcess, PlatformOptionChoosesThePhonePlatform) {
  const QStringList script = {R"({"cmd":"config","json":{"screen_id":"/step_one"}})",
                              R"({"cmd":"wait","route":"/step_one","timeout_ms":5000})",
                              R"({"cmd":"tap","name":"step_one_back"})"};
  for (const char* platform : {"ios", "android"}) {
    const HostRun run = runHost({"--platform", platform}, script);
    EXPECT_EQ(run.exitCode, 0) << platform << ": " << run.stderrText.toStdString();
    bool closeCall = false;
    for (const QJsonObject& call : run.ofType("module_call"))
      closeCall = closeCall || call.value("channel").toString() == "close";
    // Only on iOS does the back action ask the host before closing.
    EXPECT_EQ(closeCall, QLatin1String(platform) == QLatin1String("ios")) << platform;
  }
  // runHost adds --offscreen as well, so this also shows that the two options agree on
  // "offscreen"; "vnc" beside --offscreen is refused in RejectsBadOptions.
  const HostRun qt = runHost({"--qt-platform", "offscreen"}, {R"({"cmd":"quit"})"});
  EXPECT_EQ(qt.exitCode, 0) << qt.stderrText.toStdString();
}

// Without a display the run script says so in one line and names what works instead, before
// it installs or builds anything; it never lets Qt abort.
TEST(RunScript, WithoutADisplayItOffersWhatWorksInstead) {
  // The empty entry leaves DISPLAY unset. The other two name a display where no server is
  // expected, so a variable that is merely set must not count as a display.
  for (const char* display : {"", ":4711", "localhost:4711.0"}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment of the test run may hold any of these, and one left over could change what
    // the script finds.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    if (*display) env.insert(QStringLiteral("DISPLAY"), QLatin1String(display));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("bash"), {QStringLiteral(EKYC_SOURCE_DIR "/scripts/run.sh")});
    ASSERT_TRUE(process.waitForFinished(30000)) << display;
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << display;
    EXPECT_EQ(process.exitCode(), 1) << display;
    EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0) << "one line: " << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("run: no display"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("scripts/run.sh --vnc")) && err.contains(QStringLiteral("127.0.0.1:5900")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("scripts/run.sh --journey"))) << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << "nothing installed or built";
  }
}

TEST(HostProcess, RejectsBadOptions) {
  // Scales of 0, below 0, not a number or as high as 5000 are refused, while the next test runs
  // with 100 and 0.25.
  for (const QStringList& args : {QStringList{"--camera", "webcam"}, QStringList{"--platform", "symbian"},
                                  QStringList{"--qt-platform", "vnc"},  // beside --offscreen
                                  QStringList{"--close-reply", "maybe"}, QStringList{"--config", "/nonexistent.json"},
                                  QStringList{"--back-picture", "/nonexistent.png"}, QStringList{"--clock-scale", "0"},
                                  QStringList{"--clock-scale", "-2"}, QStringList{"--clock-scale", "fast"},
                                  QStringList{"--clock-scale", "5000"}}) {
    const HostRun run = runHost(args, {}, false);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
  }
}

// --clock-scale runs the module's timers faster or slower; a script's waits never get shorter
// than written, whatever the scale.
TEST(HostProcess, ClockScaleMovesTheModulesTimersAndLeavesTheWaitsTheirTime) {
  struct Case {
    const char* scale;
    QStringList lines;
    int errorLine;      // the wait that runs out
    // At scale 100 the last wait must keep its 600 ms and not shrink to 600 / 100 = 6 ms. At 0.25
    // the 150 ms stretch to 150 / 0.25 = 600 ms.
    qint64 atLeastMs;   // of the wall clock
  };
  const QString otp = R"({"cmd":"config","json":{"env":"dev","screen_id":"/otp_step_one"}})";
  const Case cases[] = {
      // The countdown's 180 seconds in 1.8 s, where 5 s of the wall clock would not do.
      {"100",
       {otp, R"({"cmd":"wait","route":"/otp_step_one","timeout_ms":5000})",
        R"({"cmd":"wait","text":"hạn sau 0 giây","timeout_ms":5000})",
        R"({"cmd":"wait","text":"never shown","timeout_ms":600})"},
       4, 600},
      // Slower: the wait lasts its time on the module's clock.
      {"0.25", {otp, R"({"cmd":"wait","text":"never shown","timeout_ms":150})"}, 2, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    QElapsedTimer wall;
    wall.start();
    const HostRun run = runHost({"--clock-scale", c.scale}, c.lines);
    const qint64 tookMs = wall.elapsed();
    EXPECT_EQ(run.exitCode, 1) << run.stderrText.toStdString();
    const auto errors = run.ofType("script_error");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].value("line").toInt(), c.errorLine);
    EXPECT_EQ(errors[0].value("error").toString(), "timed out waiting for text \"never shown\"");
    // The measured time includes the host's start and end, so only a lower bound can be checked.
    EXPECT_GE(tookMs, c.atLeastMs);
  }
}

// Stopped by SIGTERM while a card is being captured, the host ends by its own way out, so the
// card pictures go with the capture directory, as at a normal exit.
TEST(HostProcess, TerminatedMidCaptureItLeavesNoPictureBehind) {
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Puts the capture directories under a directory of this test's own, so that pictures of other
  // runs are not counted.
  env.insert(QStringLiteral("EKYC_CAPTURE_PARENT"), parent.path());
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host"),
                {"--offscreen", "--back-card", "front", "--script", "-"});
  ASSERT_TRUE(process.waitForStarted(10000));
  // The script stays open: the host waits for more while the test looks.
  for (const char* line :
       {R"({"cmd":"config","json":{"screen_id":"/capture_front_id","faceIdType":"CCCD","liveness_type":"OPEN_CARD"}})",
        R"({"cmd":"wait","route":"/capture_front_id","timeout_ms":10000})", R"({"cmd":"sleep","ms":500})",
        R"({"cmd":"tap","name":"capture_front_capture"})"})
    process.write(QByteArray(line) + "\n");

  const QString home = parent.path() + QStringLiteral("/ekyc-module");
  // Reads the disk anew at each call, giving names like "run-x/y.jpg"; a directory that does not
  // exist yet counts as empty.
  auto pictures = [&] {
    QStringList found;
    for (const QString& run : QDir(home).entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
      for (const QString& file : QDir(home + QLatin1Char('/') + run).entryList({QStringLiteral("*.jpg")}, QDir::Files))
        found << run + QLatin1Char('/') + file;
    return found;
  };
  // waitForFinished is both the pause between looks and the check that the host still lives: 300
  // rounds of 100 ms give the picture about 30 s.
  for (int i = 0; i < 300 && pictures().isEmpty(); ++i)
    ASSERT_FALSE(process.waitForFinished(100)) << process.readAllStandardError().toStdString();
  // Without a picture seen before the signal, the empty list at the end would prove nothing.
  ASSERT_FALSE(pictures().isEmpty()) << "no picture was taken";

  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
  ASSERT_TRUE(process.waitForFinished(30000));
  // A process killed by the signal itself would be reported as CrashExit. A normal exit with 128 +
  // 15 = 143 shows that the host handled SIGTERM and ended by itself.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
  EXPECT_EQ(pictures(), QStringList());
  // The run directories must be gone too, not just the pictures in them.
  EXPECT_TRUE(QDir(home).entryList({QStringLiteral("run-*")}, QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
