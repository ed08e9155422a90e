// CloudSync against a scripted loopback server over a real inbox file.
#include "support/ScriptedHttpServer.h"

#include "connect/CloudSync.h"
#include "support/QtSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace quaro {
namespace {

using testing::HttpAnswer;
using testing::HttpCall;
using testing::ScriptedHttpServer;
using testing::waitFor;
using json = nlohmann::json;

class CloudSyncTest : public ::testing::Test {
protected:
    CloudSync& start(std::chrono::milliseconds interval = std::chrono::hours(1))
    {
        m_sync = std::make_unique<CloudSync>(m_store, CloudSyncConfig{m_server.base(), "1.2.3", interval});
        return *m_sync;
    }
    void add(const std::string& id, RecadoStatus status = RecadoStatus::pendente)
    {
        Recado r{.id = id, .createdAt = 100.0 + m_store.recados({}, {}, {}, 100)->size(), .status = status};
        ASSERT_TRUE(m_store.insert(r).ok());
    }
    // Until `count` requests arrived and no cycle runs.
    void settle(std::size_t count)
    {
        ASSERT_TRUE(waitFor([&] { return m_server.calls.size() >= count && !m_sync->syncing(); }));
        ASSERT_EQ(m_server.calls.size(), count);
    }
    json body(std::size_t call) const { return json::parse(m_server.calls.at(call).body.toStdString()); }
    std::string meta(const char* key) { return m_store.meta(key).valueOr(std::nullopt).value_or("<nada>"); }
    QByteArray bearer() { return "Bearer " + QByteArray::fromStdString(meta("nuvem.segredo")); }
    std::int64_t dirty(const std::string& id)
    {
        return m_store.database().query("SELECT dirty FROM recado WHERE id = ?", {id})->at(0).integer("dirty").value();
    }

    quaro::testing::TempDir m_dir;
    QuaroStore m_store = std::move(QuaroStore::open(m_dir / "quaro.sqlite")).value();
    quaro::testing::ScriptedHttpServer m_server;
    std::unique_ptr<CloudSync> m_sync;
};

// The request's form is the real server's to judge (the cloud pair test);
// here, what goes up and what the answer leaves behind.
TEST_F(CloudSyncTest, ACycleSendsTheInboxRecordsTheAnswerAndResumesAfterAPause)
{
    add("A");
    add("F", RecadoStatus::falhou);
    add("T", RecadoStatus::transcrevendo);
    m_server.answer = [](const HttpCall&) { return HttpAnswer{200, R"({"cursor":9007199254740993})"}; };
    CloudSync& sync = start();
    sync.enable();
    settle(1);

    const QString secret = QString::fromStdString(meta("nuvem.segredo"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(secret).hasMatch());
    const QString bullets(6, QChar(0x2022));
    EXPECT_EQ(sync.maskedLink(), m_server.base() + "/mcp/" + secret.left(7) + bullets + secret.right(4));
    const json sent = body(0);
    ASSERT_EQ(sent["recados"].size(), 1u); // failed and unfinished transcriptions stay home
    EXPECT_EQ(sent["recados"][0]["id"], "A");
    EXPECT_EQ(dirty("A"), 0);
    EXPECT_EQ(dirty("F"), 0); // done without being sent
    EXPECT_GT(dirty("T"), 0);
    EXPECT_EQ(meta("nuvem.cursor"), "9007199254740993"); // beyond what a double holds

    // A pause keeps the link, and a deletion made meanwhile still goes up.
    sync.disable(RemoteCopy::keep);
    ASSERT_TRUE(m_store.deleteRecado("A").ok());
    sync.enable();
    settle(2);
    EXPECT_EQ(meta("nuvem.segredo"), secret.toStdString());
    EXPECT_EQ(body(1)["apagados"], json({"A"}));
    sync.syncNow();
    settle(3);
    EXPECT_TRUE(m_server.calls[2].body.contains(R"("apagados":[],"app":{"versao":"1.2.3"},"cursor":9007199254740993)"));
}

TEST_F(CloudSyncTest, AFailedCycleRecordsNothingAndSaysWhy)
{
    ScriptedHttpServer elsewhere;
    const QByteArray deep = R"({"recados":)" + QByteArray(100000, '[');
    const QByteArray manyChanges = R"({"recados":[)" + QByteArray("{},").repeated(2001).chopped(1) + "]}";
    const struct {
        int status;
        QByteArray body;
        QString message;
        QByteArray headers = {};
    } cases[] = {
        {401, R"({"erro":"O link do Quaro é inválido."})", "O link do Quaro é inválido."},
        {500, "<html><body>Internal Server Error</body></html>", "O servidor do Quaro respondeu 500."},
        {403, R"({"erro":5})", "O servidor do Quaro respondeu 403."},
        {200, "<html>ok</html>", "Resposta estranha do servidor."},
        // What a server beyond our control may send.
        {301, "{}", "O servidor do Quaro respondeu 301.", "Location: " + elsewhere.base().toUtf8() + "/api/sync\r\n"},
        {200, deep, "Resposta estranha do servidor."},
        {500, deep, "O servidor do Quaro respondeu 500."},
        {200, manyChanges, "Resposta estranha do servidor."},
        {200, QByteArray(17 * 1024 * 1024, ' '), "Resposta grande demais do servidor."},
    };
    CloudSync& sync = start();
    sync.enable();
    settle(1);
    add("A");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        m_server.answer = [&](const HttpCall&) { return HttpAnswer{cases[i].status, cases[i].body, cases[i].headers}; };
        sync.syncNow();
        settle(i + 2);
        EXPECT_EQ(sync.lastError(), cases[i].message) << cases[i].status;
        EXPECT_GT(dirty("A"), 0);
        EXPECT_EQ(meta("nuvem.cursor"), "0");
    }
    EXPECT_TRUE(elsewhere.calls.empty()); // the bearer never followed the redirect
    QTcpServer probe; // nobody listening there: the network's own words
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    CloudSync offline(m_store, CloudSyncConfig{"http://127.0.0.1:" + QString::number(probe.serverPort()), "1"});
    probe.close();
    ASSERT_TRUE(waitFor([&] { return !offline.syncing(); }));
    EXPECT_FALSE(offline.lastError().isEmpty());
}

// A link deleted on the server is gone for good: the desktop stops, says so,
// and a new link is made only when the user switches cloud mode on again.
TEST_F(CloudSyncTest, ALinkDeletedOnTheServerStopsSyncingAndIsNeverRecreated)
{
    m_server.answer = [](const HttpCall&) { return HttpAnswer{410, R"({"erro":"outro texto"})"}; };
    CloudSync& sync = start();
    sync.enable();
    settle(1);
    const std::string old = m_server.calls[0].authorization.toStdString();
    EXPECT_FALSE(sync.enabled());
    EXPECT_EQ(sync.lastError(), "Este link foi apagado no servidor. Ligue de novo para criar outro.");
    EXPECT_EQ(meta("nuvem.segredo"), "<nada>");
    EXPECT_TRUE(sync.mcpLink().isEmpty());
    sync.syncNow();
    sync.kick();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.calls.size(), 1u);

    m_server.answer = [](const HttpCall&) { return HttpAnswer{}; };
    sync.enable();
    settle(2);
    EXPECT_NE(m_server.calls[1].authorization.toStdString(), old);
    EXPECT_TRUE(sync.lastError().isEmpty());

    // Plain http beyond loopback carries nothing, not even to this machine.
    CloudSync clear(m_store, CloudSyncConfig{"http://0.0.0.0:" + m_server.base().section(':', -1), "1"});
    clear.syncNow();
    ASSERT_TRUE(waitFor([&] { return !clear.lastError().isEmpty(); }));
    EXPECT_TRUE(clear.lastError().contains("https://"));
    EXPECT_EQ(m_server.calls.size(), 2u);
}

TEST_F(CloudSyncTest, RemoteChangesApplyOnlyWhenNewerAndOfAStatusAServerMaySet)
{
    for (const char* id : {"A", "C", "D"})
        add(id);
    const Timestamp later = currentTimestamp() + 100;
    const json changes = {
        {{"id", "A"}, {"status", "resolvido"}, {"atualizado_em", later}, {"resultado", "feito"}, {"pego_em", "ontem"}},
        {{"id", "C"}, {"status", "falhou"}, {"atualizado_em", later}},
        {{"id", "D"}, {"status", "pego"}},
    };
    const QByteArray reply = QByteArray::fromStdString(json{{"recados", changes}}.dump());
    m_server.answer = [&](const HttpCall&) { return HttpAnswer{200, reply}; };
    CloudSync& sync = start();
    int remoteChanges = 0;
    sync.onRemoteChange = [&] { ++remoteChanges; };
    sync.enable();
    settle(1);
    const Recado a = *m_store.recado("A").value();
    EXPECT_EQ(a.status, RecadoStatus::resolvido);
    EXPECT_EQ(a.result, "feito");
    EXPECT_EQ(a.claimedAt, std::nullopt); // mistyped: absent
    for (const char* id : {"C", "D"})
        EXPECT_EQ(m_store.recado(id).value()->status, RecadoStatus::pendente) << id;
    EXPECT_EQ(remoteChanges, 1);
}

TEST_F(CloudSyncTest, KicksDuringACycleMakeExactlyOneMore)
{
    m_server.answer = [&](const HttpCall&) -> std::optional<HttpAnswer> {
        return m_server.calls.size() == 1 ? std::nullopt : std::optional(HttpAnswer{});
    };
    CloudSync& sync = start();
    sync.enable();
    ASSERT_TRUE(waitFor([&] { return m_server.heldCount() == 1; }));
    for (int i = 0; i < 3; ++i)
        sync.kick();
    m_server.release(HttpAnswer{});
    settle(2);
    EXPECT_FALSE(sync.pendingKick());
}

// Rotation waits for the running cycle, whose answer then records nothing;
// a failed DELETE keeps the old link and holds every cycle until a later
// tick gets it through; no sync carries the old secret after it.
TEST_F(CloudSyncTest, RotationHappensOnlyOnceTheServerDeletedTheOldCopy)
{
    add("A");
    int deleteStatus = 500;
    m_server.answer = [&](const HttpCall& call) -> std::optional<HttpAnswer> {
        if (call.method == "DELETE")
            return HttpAnswer{deleteStatus, R"({"erro":"Fora do ar."})"};
        return m_server.calls.size() == 1 ? std::nullopt : std::optional(HttpAnswer{});
    };
    CloudSync& sync = start(std::chrono::milliseconds(50));
    sync.enable();
    ASSERT_TRUE(waitFor([&] { return m_server.heldCount() == 1; }));
    const QByteArray oldBearer = bearer();
    sync.rotateLink();
    m_server.release(HttpAnswer{200, R"({"cursor":77})"});
    ASSERT_TRUE(waitFor([&] { return sync.lastError() == "Fora do ar." && m_server.calls.size() >= 3; }));
    EXPECT_EQ(meta("nuvem.cursor"), "0");
    EXPECT_GT(dirty("A"), 0);
    EXPECT_EQ(bearer(), oldBearer);
    sync.kick();

    deleteStatus = 204;
    ASSERT_TRUE(waitFor([&] { return m_server.calls.back().method == "POST" && sync.lastError().isEmpty(); }));
    EXPECT_NE(bearer(), oldBearer);
    EXPECT_EQ(m_server.calls[1].method + ' ' + m_server.calls[1].path + ' ' + m_server.calls[1].authorization,
              "DELETE /api/account " + oldBearer);
    for (std::size_t i = 1; i < m_server.calls.size(); ++i)
        EXPECT_EQ(m_server.calls[i].method == "POST", m_server.calls[i].authorization != oldBearer) << i;
}

TEST_F(CloudSyncTest, SwitchingOffWithDeletionForgetsTheLinkOnlyOnceTheServerAgrees)
{
    int deleteStatus = 503;
    m_server.answer = [&](const HttpCall& call) {
        return call.method == "DELETE" ? HttpAnswer{deleteStatus, "falhou"} : HttpAnswer{};
    };
    CloudSync& sync = start();
    sync.enable();
    settle(1);
    const std::string first = meta("nuvem.segredo");
    sync.disable(RemoteCopy::erase);
    ASSERT_TRUE(waitFor([&] { return sync.lastError() == "O servidor do Quaro respondeu 503."; }));
    EXPECT_EQ(meta("nuvem.segredo"), first);

    deleteStatus = 404; // no copy there is as good as deleted
    sync.disable(RemoteCopy::erase);
    ASSERT_TRUE(waitFor([&] { return sync.mcpLink().isEmpty(); }));
    EXPECT_EQ(meta("nuvem.segredo"), "<nada>");
    sync.enable();
    settle(4);
    EXPECT_NE(meta("nuvem.segredo"), first);
    EXPECT_EQ(m_server.calls[3].authorization, bearer());
}

TEST_F(CloudSyncTest, ASecretThatCannotBeReadIsNeverReplaced)
{
    CloudSync& sync = start();
    ASSERT_TRUE(m_store.database().execute("ALTER TABLE meta RENAME TO fora;").ok());
    sync.enable();
    EXPECT_FALSE(sync.enabled());
    EXPECT_FALSE(sync.lastError().isEmpty());
    ASSERT_TRUE(m_store.database().execute("ALTER TABLE fora RENAME TO meta;").ok());
    EXPECT_EQ(meta("nuvem.segredo"), "<nada>");
    EXPECT_TRUE(m_server.calls.empty());
}

// The environment wins, then the user's choice, then the build; a server is
// used only once it answered as one.
TEST_F(CloudSyncTest, TheServerIsTheUsersToChooseOnceItAnswersAsOne)
{
    EXPECT_EQ(start().server(), m_server.base());
    ASSERT_TRUE(m_store.setMeta("nuvem.servidor", "https://nuvem.exemplo.com.br").ok());
    EXPECT_EQ(start().server(), "https://nuvem.exemplo.com.br");
    CloudSync fixed(m_store, CloudSyncConfig{.baseUrl = "https://a.invalid", .fixedUrl = m_server.base()});
    EXPECT_EQ(fixed.server(), m_server.base());
    fixed.setServer("https://b.invalid");
    EXPECT_EQ(fixed.server(), m_server.base());
    ASSERT_TRUE(m_store.setMeta("nuvem.servidor", std::nullopt).ok());

    CloudSync& sync = start();
    for (const char* bad : {"http://192.0.2.1:8080", "nuvem.exemplo.com.br", "ftp://nuvem.exemplo.com.br",
                            "https://eu:senha@nuvem.exemplo.com.br", "https://nuvem.exemplo.com.br/?x=1"}) {
        sync.setServer(QString::fromUtf8(bad));
        EXPECT_TRUE(sync.lastError().startsWith("Endereço inválido")) << bad;
    }
    EXPECT_TRUE(m_server.calls.empty());

    sync.enable();
    settle(1);
    const QByteArray oldBearer = bearer();

    ScriptedHttpServer other; // not ready yet
    other.answer = [](const HttpCall&) { return HttpAnswer{503, "{}"}; };
    sync.setServer(other.base() + "/");
    ASSERT_TRUE(waitFor([&] { return !sync.checkingServer(); }));
    EXPECT_TRUE(sync.lastError().endsWith("não respondeu como um servidor quaro-nuvem.")) << sync.lastError().toStdString();
    EXPECT_EQ(sync.server(), m_server.base());
    ASSERT_EQ(other.calls.size(), 1u);
    EXPECT_EQ(other.calls[0].method + ' ' + other.calls[0].path + ' ' + other.calls[0].authorization, "GET /readyz ");
    EXPECT_EQ(bearer(), oldBearer);
}

// The old server's deletion outlives a restart that comes before the old
// server agreed: the next run sends it there first, then moves everything.
TEST_F(CloudSyncTest, AMoveInterruptedByARestartStillDeletesTheOldCopy)
{
    add("A");
    bool deletes = false;
    m_server.answer = [&](const HttpCall& call) {
        return call.method != "DELETE" ? HttpAnswer{200, R"({"cursor":1})"} : HttpAnswer{deletes ? 204 : 503, "{}"};
    };
    start().enable();
    settle(1);
    const QByteArray oldBearer = bearer();
    ScriptedHttpServer other;
    other.answer = [](const HttpCall& call) {
        return HttpAnswer{200, call.path == "/readyz" ? R"({"ok":true})" : R"({"cursor":1})"};
    };
    m_sync->setServer(other.base());
    ASSERT_TRUE(waitFor([&] { return m_server.calls.size() == 2 && !m_sync->lastError().isEmpty(); }));
    m_sync.reset();
    EXPECT_EQ(meta("nuvem.remocao_servidor"), m_server.base().toStdString());

    deletes = true;
    start();
    ASSERT_TRUE(waitFor([&] { return other.calls.size() == 2 && !m_sync->syncing(); }));
    ASSERT_EQ(m_server.calls.size(), 3u);
    const HttpCall& deletion = m_server.calls.back();
    EXPECT_EQ(deletion.method + ' ' + deletion.path + ' ' + deletion.authorization, "DELETE /api/account " + oldBearer);
    EXPECT_EQ(other.calls.back().authorization, bearer());
    EXPECT_NE(bearer(), oldBearer);
    EXPECT_EQ(meta("nuvem.remocao"), "<nada>");
    EXPECT_EQ(json::parse(other.calls[1].body.toStdString())["recados"].size(), 1u);
    EXPECT_EQ(meta("nuvem.servidor"), other.base().toStdString());
    EXPECT_TRUE(m_sync->mcpLink().startsWith(other.base() + "/mcp/"));
}

} // namespace
} // namespace quaro
