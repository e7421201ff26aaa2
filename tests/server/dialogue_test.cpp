// The start-up dialogue of the real server program: texts, retries and the
// settings it takes, seen through its console and a joining client.
#include "fixture.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <enet/enet.h>
#include <gtest/gtest.h>

#include "world/voxelmap.h"

namespace {

// These texts are compared byte for byte with the server's console output, newlines included, so a
// change of wording in the server must be repeated here. Only the port line is built by a
// function, because the port differs from run to run.
const std::string MAP_PROMPT = "Type 'gen' to generate a map or mapname to load a map (exclude .vxl extension)\n";
std::string porttext(unsigned port)
{
    return "REMEMBER TO OPEN/FORWARD UDP PORT " + std::to_string(port) + " ON YOUR ROUTER\n";
}
const std::string PLAYERS_PROMPT = "Enter Max Players (between 1 and 32):\n";
const std::string NAME_PROMPT = "Enter Server Name (A-Z, 0-9, max 31):\n";
const std::string ADVERTISE_PROMPT = "Advertise on master server? (y/n):\n";
const std::string FINISHED = "Server Setup Finished!\n\"kick #\" to kick player #\n\"quit\" to quit\n";
const std::string DONE_TEXT = "Done!\nIf you're disconnected from the master server, check port settings, disable extra "
                              "network devices, and check for game updates\n";

// A folder with the flat world saved under each of the names.
std::string folderwith(const std::string& config, const std::vector<std::pair<std::string, int>>& maps,
                       const std::string& client = "test client")
{
    // The int of each pair is the height given to that flat world, which lets a test tell later
    // which map was loaded. An empty client text gives a folder without client.exe. Each
    // makeflatworld replaces the world held in this process, so it must be saved before the next
    // one is made.
    ServerFolder folder;
    folder.config = config;
    folder.client = client;
    std::string dir = makeserverfolder(folder);
    for (const auto& [name, top] : maps) {
        makeflatworld(top);
        savemapto(dir, name);
    }
    return dir;
}

// Owns one server process and its folder. The clean-up sits in the destructor so that it also runs
// when a failed ASSERT leaves the test early. The process is killed first, so that it cannot write
// into the folder while that is being removed.
struct DialogueRun {
    ServerProcess process;
    ~DialogueRun()
    {
        serverkill(process);
        EXPECT_TRUE(removeserverfolder(process.dir));
    }
};

// Starts the server in dir with the answers and waits for the set-up to end.
int runsetup(DialogueRun& run, const std::string& dir, const std::string& answers)
{
    // All answers are written at once and the server takes them line by line, so one answer too
    // few leaves it waiting at a prompt and the wait for FINISHED fails after ten seconds.
    // Dialogues meant to stop earlier call serverstart themselves.
    if (!serverstart(run.process, dir))
        return 0;
    serverinput(run.process, answers);
    return serverwaitfor(run.process, FINISHED, 10000);
}

// Returns the exit status for the caller to compare. A server that does not exit in time is
// reported by the EXPECT here, and the caller still goes on to its own clean-up.
int quit(DialogueRun& run)
{
    serverinput(run.process, "quit\n");
    EXPECT_TRUE(serverwaitexit(run.process, 10000));
    return run.process.status;
}


// Decodes the map as the client received it and reads the surface height of one column, which is
// enough because the worlds are flat. loadworld replaces the world of this process, so nothing
// made by makeflatworld earlier is still there afterwards.
int toponmap(const TestClient& c)
{
    std::vector<uint8_t> bytes = c.map;
    EXPECT_TRUE(loadworld(bytes));
    return maptopz(100, 100);
}

} // namespace

TEST(ServerDialogue, PrintsEveryTextInOrderAndRetriesBadAnswers)
{
    DialogueRun run;
    std::string dir = folderwith("caplimit 2\n", {{"GEN", 30}, {"my map", 20}});
    // "nosuchmap" costs a second map prompt, while the empty line costs none. 0, 33, -1 and abc
    // are each turned down and 0x20 is taken as 32, which makes five player prompts. "maybe"
    // brings the advertise question a second time.
    ASSERT_TRUE(runsetup(run, dir, "nosuchmap\n\n  my map\n0\n33\n-1\nabc\n0x20\nMy Server 7\nmaybe\nno\n"));
    std::string expected = MAP_PROMPT + MAP_PROMPT + porttext(run.process.port) + PLAYERS_PROMPT + PLAYERS_PROMPT + PLAYERS_PROMPT +
                           PLAYERS_PROMPT + PLAYERS_PROMPT + NAME_PROMPT + "Started Server\n" + ADVERTISE_PROMPT +
                           ADVERTISE_PROMPT + FINISHED;
    EXPECT_EQ(run.process.text, expected);
    // "my map" was loaded (the leading spaces are skipped as white space).
    TestClient c;
    // The release number is worked out from the client text, so this must be the same text that
    // folderwith wrote as client.exe, here its default.
    EXPECT_TRUE(clientjoin(c, releaseof("test client")));
    EXPECT_EQ(c.rows, 512);
    EXPECT_EQ(c.state.caplimit, 2);
    // GEN was saved with height 30 and "my map" with 20, so the height shows which of the two
    // files was opened.
    EXPECT_EQ(toponmap(c), 20);
    clientclose(c);
    EXPECT_EQ(quit(run), 0);
}

TEST(ServerDialogue, CapitalGenOpensTheFileAndLowercaseGenGenerates)
{
    {
        DialogueRun run;
        ASSERT_TRUE(runsetup(run, folderwith("", {{"GEN", 30}}), "GEN\n32\nx\nn\n"));
        EXPECT_EQ(run.process.text.find("Generating Map..."), std::string::npos);
        TestClient c;
    EXPECT_TRUE(clientjoin(c, releaseof("test client")));
        EXPECT_EQ(toponmap(c), 30);
        clientclose(c);
        EXPECT_EQ(quit(run), 0);
    }
    {
        DialogueRun run;
        ASSERT_TRUE(runsetup(run, folderwith("", {{"GEN", 30}}), "gen\n32\nx\nn\n"));
        // rfind with position 0 can match only at the very start, so this is a "begins with" test.
        // It leaves room for the rest of the dialogue after the port line.
        EXPECT_EQ(run.process.text.rfind(MAP_PROMPT + "Generating Map...\n" + porttext(run.process.port), 0), 0u);
        EXPECT_EQ(quit(run), 0);
    }
}

TEST(ServerDialogue, CaplimitFromConfig)
{
    // Numbers are brought into 1 to 63, so 0 gives 1 and 100 gives 63, and a word that is no
    // number also ends at 1. A bare "caplimit" line does not stop the next one from counting. The
    // key is case-sensitive: "Caplimit 5" leaves the default of 3, as an empty file does.
    const struct {
        const char* config;
        int caplimit;
    } cases[] = {
        {"caplimit 0\n", 1},       {"caplimit 100\n", 63}, {"caplimit x\n", 1},
        {"caplimit\ncaplimit 7\n", 7}, {"Caplimit 5\n", 3},   {"", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        DialogueRun run;
        ASSERT_TRUE(runsetup(run, folderwith(c.config, {{"flat", 40}}), "flat\n4\nx\nn\n"));
        TestClient client;
    EXPECT_TRUE(clientjoin(client, releaseof("test client")));
        EXPECT_EQ(client.state.caplimit, c.caplimit);
        clientclose(client);
        EXPECT_EQ(quit(run), 0);
    }
}

TEST(ServerDialogue, MaxPlayersTakesTheLowEightBits)
{
    // The expected count is one more than the number of rejected answers. The three accepted
    // spellings all come to 32: 0x20 as hexadecimal, 040 as octal, and 288 as 256 + 32 with only
    // the low eight bits kept. Read as decimal, 040 would be 40 and asked again.
    const struct {
        const char* answers;
        int prompts;
    } cases[] = {{"0\n33\n-1\n32\n", 4}, {"0x20\n", 1}, {"288\n", 1}, {"040\n", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        DialogueRun run;
        ASSERT_TRUE(runsetup(run, folderwith("", {{"flat", 40}}), std::string("flat\n") + c.answers + "x\nn\n"));
        EXPECT_EQ(countof(run.process.text, PLAYERS_PROMPT), c.prompts);
        EXPECT_EQ(quit(run), 0);
    }
    // 257 is taken as 1: a second client finds no slot.
    DialogueRun run;
    ASSERT_TRUE(runsetup(run, folderwith("", {{"flat", 40}}), "flat\n257\nx\nn\n"));
    unsigned release = releaseof("test client");
    TestClient first;
    EXPECT_TRUE(clientjoin(first, release));
    TestClient second;
    // The first client must still be connected here, since its leaving would free the only slot.
    // That is why it is closed last.
    EXPECT_FALSE(clientjoin(second, release, "127.0.0.2", 1500));
    clientclose(second);
    clientclose(first);
    EXPECT_EQ(quit(run), 0);
}

TEST(ServerDialogue, AdvertiseYesSendsTheInfoToTheMasterServer)
{
    for (const char* answer : {"yes", "Yup"}) {
        SCOPED_TRACE(answer);
        // A stand-in master server on a port of its own.
        PortClaim masterclaim;
        ASSERT_TRUE(claimport(&masterclaim));
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        address.port = masterclaim.port;
        ENetHost* master = enet_host_create(&address, 4, 1, 0, 0);
        ASSERT_NE(master, nullptr);
        enet_host_compress_with_range_coder(master);
        DialogueRun run;
        std::string dir =
            folderwith("master 127.0.0.1\nmasterport " + std::to_string(masterclaim.port) + "\n", {{"flat", 40}});
        ASSERT_TRUE(serverstart(run.process, dir));
        serverinput(run.process, std::string("flat\n12\nBrickWar\n") + answer + "\n");
        std::vector<uint8_t> info;
        unsigned connectdata = 0;
        // The ENet handshake advances only while this host is serviced, so the test must keep
        // polling before it waits on the console. With nothing arriving, 500 rounds of 10 ms give
        // up after about five seconds.
        for (int i = 0; i < 500 && info.empty(); i++) {
            ENetEvent e;
            while (enet_host_service(master, &e, 10) > 0) {
                if (e.type == ENET_EVENT_TYPE_CONNECT)
                    connectdata = e.data;
                // A received packet belongs to the receiver, so its bytes are copied out before it
                // is destroyed.
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    info.assign(e.packet->data, e.packet->data + e.packet->dataLength);
                    enet_packet_destroy(e.packet);
                }
            }
        }
        EXPECT_EQ(connectdata, 16u);
        // The limit, the name and its NUL, then the server's own game port.
        const uint8_t expected[] = {12, 'B', 'r', 'i', 'c', 'k', 'W', 'a', 'r', 0,
                                    uint8_t(run.process.port), uint8_t(run.process.port >> 8)};
        // The port goes low byte first: 32887, which is 0x8077, would be sent as 0x77, 0x80.
        EXPECT_EQ(info, std::vector<uint8_t>(expected, expected + sizeof expected));
        ASSERT_TRUE(serverwaitfor(run.process, FINISHED, 10000));
        // The "yes" after the prompt is the server's own wording, since the same text is expected
        // when the answer was "Yup".
        EXPECT_NE(run.process.text.find(ADVERTISE_PROMPT + "yes\nConnecting to Master Game Server\nSending server "
                                                           "info\nSent!\n" + DONE_TEXT + FINISHED),
                  std::string::npos);
        // The master link is closed politely at "quit": keep answering it.
        serverinput(run.process, "quit\n");
        // A wait of 0 only checks whether the server has exited, so the loop can alternate between
        // that and answering the disconnect.
        for (int i = 0; i < 500 && !serverwaitexit(run.process, 0); i++) {
            ENetEvent e;
            while (enet_host_service(master, &e, 10) > 0)
                if (e.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(e.packet);
        }
        EXPECT_EQ(run.process.status, 0);
        enet_host_destroy(master);
        // The claim is given back only after the host is destroyed, so the port is free by the
        // time another user can claim it.
        releaseport(&masterclaim);
    }
}

TEST(ServerDialogue, StopSignalsActAsQuitOnceRunning)
{
    // A service manager stops with SIGTERM, a terminal with Ctrl-C or by
    // hanging up: each must end the server as "quit" does, with status 0.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        DialogueRun run;
        ASSERT_TRUE(runsetup(run, folderwith("demos 1\n", {{"flat", 40}}), "flat\n8\nStopping\nn\n"));
        // The recording line, which "demos 1" brings about, shows that the server is past its
        // set-up, so the signal meets a running game.
        ASSERT_TRUE(serverwaitfor(run.process, "Recording demos/", 10000));
        ASSERT_EQ(kill(run.process.pid, signal), 0);
        ASSERT_TRUE(serverwaitexit(run.process, 10000));
        EXPECT_EQ(run.process.status, 0);
        EXPECT_NE(run.process.text.find(std::string(strsignal(signal)) + ": quitting\n"), std::string::npos);
    }
}

TEST(ServerDialogue, StartUpFailuresEndWithAFailureStatus)
{
    {
        // No client.exe beside the server.
        DialogueRun run;
        // Without a client.exe the server still asks for the map and fails only after a valid
        // name, before it prints the port line.
        ASSERT_TRUE(serverstart(run.process, folderwith("", {{"flat", 40}}, "")));
        serverinput(run.process, "flat\n");
        ASSERT_TRUE(serverwaitexit(run.process, 10000));
        EXPECT_EQ(run.process.status, 255);
        EXPECT_EQ(run.process.text, MAP_PROMPT + "The client must be in same directory as server\n");
    }
    {
        // The configured game port is taken.
        PortClaim taken;
        ASSERT_TRUE(claimport(&taken));
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        address.port = taken.port;
        // This host keeps the UDP port bound until the server has exited. The server notices only
        // when it creates its own host, after the name answer, so the transcript runs up to the
        // name prompt.
        ENetHost* squatter = enet_host_create(&address, 1, 1, 0, 0);
        ASSERT_NE(squatter, nullptr);
        DialogueRun run;
        ASSERT_TRUE(serverstart(run.process, folderwith("port " + std::to_string(taken.port) + "\n", {{"flat", 40}})));
        serverinput(run.process, "flat\n8\nx\n");
        ASSERT_TRUE(serverwaitexit(run.process, 10000));
        enet_host_destroy(squatter);
        releaseport(&taken);
        EXPECT_EQ(run.process.status, 255);
        EXPECT_EQ(run.process.text,
                  MAP_PROMPT + porttext(address.port) + PLAYERS_PROMPT + NAME_PROMPT + "Error creating server\n");
    }
    {
        // End of input in the middle of the dialogue.
        DialogueRun run;
        ASSERT_TRUE(serverstart(run.process, folderwith("", {{"flat", 40}})));
        serverinput(run.process, "flat\nabc\n");
        // "abc" brings the second player prompt, and closing the input is then what ends the
        // server, as no valid answer ever comes.
        serverendinput(run.process);
        ASSERT_TRUE(serverwaitexit(run.process, 10000));
        EXPECT_EQ(run.process.status, 255);
        EXPECT_EQ(run.process.text, MAP_PROMPT + porttext(run.process.port) + PLAYERS_PROMPT + PLAYERS_PROMPT);
    }
    {
        // A damaged map file is refused with its reason and the name asked again.
        DialogueRun run;
        std::string dir = folderwith("", {{"flat", 40}});
        // The file is written directly instead of through savemapto, which would produce a valid
        // map.
        FILE* f = fopen((dir + "/vxl/broken.vxl").c_str(), "wb");
        fwrite("\x05\x10\x10", 1, 3, f);
        fclose(f);
        ASSERT_TRUE(serverstart(run.process, dir));
        serverinput(run.process, "broken\n");
        serverendinput(run.process);
        ASSERT_TRUE(serverwaitexit(run.process, 10000));
        EXPECT_EQ(run.process.status, 255);
        EXPECT_EQ(run.process.text.rfind(MAP_PROMPT + "Map vxl/broken.vxl refused: ", 0), 0u);
        EXPECT_EQ(countof(run.process.text, MAP_PROMPT), 2);
    }
}

TEST(ServerDialogue, ListensOnTheConfiguredPort)
{
    // Another program holds the default game port meanwhile (unless one
    // already does): the server on its own port is not disturbed.
    ENetAddress defaultport{};
    defaultport.host = ENET_HOST_ANY;
    defaultport.port = GAME_PORT;
    // If another program already has the default port, this returns null and the test goes on: the
    // port is occupied either way.
    ENetHost* holder = enet_host_create(&defaultport, 1, 1, 0, 0);
    DialogueRun run;
    ASSERT_TRUE(runsetup(run, folderwith("caplimit 5\n", {{"flat", 40}}), "flat\n4\nx\nn\n"));
    EXPECT_NE(run.process.port, GAME_PORT);
    EXPECT_NE(run.process.text.find(porttext(run.process.port)), std::string::npos);
    TestClient client;
    EXPECT_TRUE(clientjoin(client, releaseof("test client")));
    EXPECT_EQ(client.state.caplimit, 5);
    clientclose(client);
    EXPECT_EQ(quit(run), 0);
    if (holder)
        enet_host_destroy(holder);
}

TEST(ServerDialogue, APortValueThatIsNoPortFallsBackToTheDefault)
{
    // 0 and 65536 lie just outside the range at either end, and 99999999999 does not fit in 32
    // bits. 0x7777 would be 30583 and in range, so it shows that hexadecimal is not accepted here,
    // although the player count accepts it.
    for (const char* value : {"0", "65536", "99999999999", "-5", "12ab", "abc", "0x7777"}) {
        SCOPED_TRACE(value);
        DialogueRun run;
        ASSERT_TRUE(serverstart(run.process, folderwith(std::string("port ") + value + "\n", {{"flat", 40}})));
        // Stop before the host would be made: the default port may be in use.
        serverinput(run.process, "flat\n");
        ASSERT_TRUE(serverwaitfor(run.process, PLAYERS_PROMPT, 10000));
        EXPECT_EQ(run.process.text, MAP_PROMPT + "config.ini: port " + value +
                                        " is not a port number (1..65535), using 32887\n" + porttext(32887) +
                                        PLAYERS_PROMPT);
    }
}

TEST(ServerDialogue, MapNamesThatAreNotRegularFilesAreRefused)
{
    DialogueRun run;
    std::string dir = folderwith("", {{"flat", 40}});
    // Opening a pipe for reading normally blocks until somebody writes to it, so a server that
    // simply opened this name could hang at start-up instead of asking again.
    ASSERT_EQ(mkfifo((dir + "/vxl/pipe.vxl").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "/vxl/folder.vxl").c_str(), 0755), 0);
    ASSERT_TRUE(runsetup(run, dir, "pipe\nfolder\nflat\n4\nx\nn\n"));
    EXPECT_EQ(run.process.text.rfind(MAP_PROMPT + "Map vxl/pipe.vxl refused: it is not a regular file\n" + MAP_PROMPT +
                                         "Map vxl/folder.vxl refused: it is not a regular file\n" + MAP_PROMPT +
                                         porttext(run.process.port),
                                     0),
              0u);
    EXPECT_EQ(quit(run), 0);
}

TEST(ServerDialogue, ACarriageReturnAloneEndsALine)
{
    for (const char* breakwith : {"\r", "\r\n", "\n"}) {
        SCOPED_TRACE(testing::PrintToString(breakwith));
        std::string answers;
        for (const char* answer : {"flat", "4", "x", "n"})
            answers += std::string(answer) + breakwith;
        DialogueRun run;
        ASSERT_TRUE(runsetup(run, folderwith("", {{"flat", 40}}), answers));
        // One prompt each: no answer ran into the next or left an empty line behind.
        EXPECT_EQ(run.process.text, MAP_PROMPT + porttext(run.process.port) + PLAYERS_PROMPT + NAME_PROMPT +
                                        "Started Server\n" + ADVERTISE_PROMPT + FINISHED);
        // The running console must end its lines the same way as the dialogue, so "quit" is sent
        // with the break under test.
        serverinput(run.process, std::string("quit") + breakwith);
        EXPECT_TRUE(serverwaitexit(run.process, 10000));
        EXPECT_EQ(run.process.status, 0);
    }
}

TEST(ServerDialogue, StartedInAnotherFolderItKeepsAllItsFilesThere)
{
    // The program and client.exe lie in one folder; the operator starts it
    // (through a link) in a folder of settings and maps of its own, where
    // the demos, saved maps and bans must then go too.
    namespace fs = std::filesystem;
    // The two folders differ on purpose. Caplimit 7 here against 5 in the other shows which
    // config.ini was read, and only this one has a client.exe, so a successful join proves where
    // that was found.
    std::string program = folderwith("caplimit 7\n", {});
    std::string here = folderwith("caplimit 5\ndemos 1\n", {{"flat", 40}}, "");
    // makeserverfolder has already put a server entry there, and create_symlink fails when the
    // name exists.
    fs::remove(here + "/server");
    fs::create_symlink(program + "/server", here + "/server");
    DialogueRun run;
    ASSERT_TRUE(runsetup(run, here, "flat\n4\nElsewhere\nn\n")) << run.process.text;
    ASSERT_TRUE(serverwaitfor(run.process, "Recording demos/", 10000)) << run.process.text;
    TestClient c;
    ASSERT_TRUE(clientjoin(c, releaseof("test client"))) << "client.exe is read beside the program";
    EXPECT_EQ(c.state.caplimit, 5);
    // The kick is there for its side effect: it bans the address for a while, which makes the
    // server write bans.txt.
    serverinput(run.process, "savemap kept\nkick " + std::to_string(c.state.slot) + "\n");
    ASSERT_TRUE(serverwaitfor(run.process, "Map saved to vxl/kept.vxl", 10000)) << run.process.text;
    ASSERT_TRUE(serverwaitfor(run.process, "kicked", 10000)) << run.process.text;
    clientclose(c);
    EXPECT_EQ(quit(run), 0);
    EXPECT_TRUE(fs::exists(here + "/vxl/kept.vxl"));
    EXPECT_TRUE(fs::exists(here + "/bans.txt"));
    EXPECT_TRUE(fs::is_directory(here + "/demos") && !fs::is_empty(here + "/demos"));
    for (const char* name : {"/vxl/kept.vxl", "/bans.txt", "/demos"})
        EXPECT_FALSE(fs::exists(program + name)) << name << " went beside the program";
    // The destructor of run removes only the folder the server was started in, so the program's
    // folder is removed here.
    EXPECT_TRUE(removeserverfolder(program));
}
