#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "util/File.h"
#include "util/StringConversions.h"
#include "util/StringTokenizer.h"
#include "util/XMLInterface.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

namespace planex
{
namespace
{

namespace fs = std::filesystem;

/// Compact structure of a tree, text left out: name[attr=value,...](child,child).
std::string describe(const XMLNode* node)
{
    if (node == nullptr)
    {
        return "<none>";
    }
    std::string out = node->getName();
    const auto attributes = node->getAttributes();
    if (!attributes.empty())
    {
        out += "[";
        for (std::size_t i = 0; i < attributes.size(); ++i)
        {
            out += (i > 0 ? "," : "") + attributes[i]->first + "=" + attributes[i]->second;
        }
        out += "]";
    }
    const auto children = node->getChildren();
    if (!children.empty())
    {
        out += "(";
        for (std::size_t i = 0; i < children.size(); ++i)
        {
            if (i > 0)
                out += ",";
            out += describe(children[i]);
        }
        out += ")";
    }
    return out;
}

/// A fresh directory for the running test; the process id keeps parallel runs apart.
fs::path uniqueTestDirectory()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fs::path directory =
        fs::path(testing::TempDir()) / ("planex_" + std::string(test->test_suite_name()) + "_" +
                                        test->name() + "_" + std::to_string(getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

std::vector<std::string> tokens(const std::string& text, const std::string& delimiters,
                                const std::string& quotes)
{
    StringTokenizer tokenizer(text, delimiters, quotes);
    std::vector<std::string> result;
    while (std::optional<std::string> token = tokenizer.nextToken())
    {
        result.push_back(*token);
    }
    return result;
}

TEST(StringTokenizerTest, SplitsAsTheTagReaderNeeds)
{
    const std::string tagDelimiters = " =\n\r\t";
    struct Case
    {
        std::string text;
        std::string delimiters;
        std::string quotes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a x=\"1\" y=\"2\"", tagDelimiters, "\"", {"a", "x", "1", "y", "2"}},
        {"a x=\"1 2\"", tagDelimiters, "\"", {"a", "x", "1 2"}},
        // Two adjacent quotes are an empty token, not two delimiters.
        {"y=\"\"/", tagDelimiters, "\"", {"y", "", "/"}},
        {"a\tb\r\nc", tagDelimiters, "\"", {"a", "b", "c"}},
        // A token eats one delimiter; further delimiters at the end leave an empty token.
        {"1 2 ", " ", "", {"1", "2"}},
        {"1 2  ", " ", "", {"1", "2", ""}},
        {"   ", " ", "", {""}},
        {"  1   2", " ", "", {"1", "2"}},
        {"", " ", "", {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(tokens(c.text, c.delimiters, c.quotes), c.expected) << "text: " << c.text;
    }
}

TEST(XMLNodeTest, ListsAttributesAndChildrenByExactName)
{
    XMLNode root("graph", nullptr);
    root.addAttribute("id", "1");
    root.addAttribute("name", "g");
    root.addAttribute("id", "2"); // duplicates are kept, in order
    XMLNode* vertex = root.addChild("vertex");
    root.addChild("Vertex");
    root.addChild("edge");

    EXPECT_EQ(vertex->getParent(), &root);
    EXPECT_EQ(root.getAttributes().size(), 3u);
    const auto ids = root.getAttributes("id");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0]->second, "1");
    EXPECT_EQ(ids[1]->second, "2");
    EXPECT_TRUE(root.getAttributes("ID").empty());

    EXPECT_EQ(root.getChildren().size(), 3u);
    const auto vertices = root.getChildren("vertex");
    ASSERT_EQ(vertices.size(), 1u);
    EXPECT_EQ(vertices[0], vertex);
    EXPECT_TRUE(root.getChildren("VERTEX").empty());

    // Adopting a node leaves its parent field alone; null is ignored.
    XMLNode* adopted = root.addChild(new XMLNode("loose", nullptr));
    EXPECT_EQ(adopted->getParent(), nullptr);
    EXPECT_EQ(root.addChild(static_cast<XMLNode*>(nullptr)), nullptr);
    EXPECT_EQ(root.getChildren().size(), 4u);
}

TEST(XMLNodeTest, WritesNestedElementsWithIndentation)
{
    XMLNode vertex("vertex", nullptr);
    vertex.addAttribute("id", intToString(3));
    vertex.addChild("conf")->addAttribute("val", floatToString(0.5f));
    EXPECT_EQ(vertex.toString(), "<vertex id=\"3\">\n"
                                 "  <conf val=\"0.500\"/>\n"
                                 "</vertex>\n");
    EXPECT_EQ(vertex.toString(4), "    <vertex id=\"3\">\n"
                                  "      <conf val=\"0.500\"/>\n"
                                  "    </vertex>\n");

    // Nothing is escaped; text goes on its own line after a childless element.
    XMLNode raw("a", nullptr);
    raw.addAttribute("q", "x<y&z");
    raw.setText("t");
    EXPECT_EQ(raw.toString(), "<a q=\"x<y&z\"/>\n  t\n");
    EXPECT_EQ(XMLNode("b", nullptr).toString(), "<b/>\n");
}

TEST(XMLParserTest, BuildsTreesByTheTagRules)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"(<a x="1" y=""/>)", "a[x=1,y=]"},
        // A blank before the empty quotes makes them delimiters: the tokens shift.
        {R"(<a y= "" z="2"/>)", "a[y=z]"},
        {R"(<a><b/></a>)", "a(b)"},
        {R"(<a><b x="1"></b><c/></a>)", "a(b[x=1],c)"},
        {R"(<?xml version="1.0" ?><a><?pi data?><b/></a>)", "a(b)"},
        {R"(<a><!-- note --><b/><!DOCTYPE x></a>)", "a(b)"},
        // A '>' inside a comment ends the tag; the rest is text.
        {R"(<a><!-- c > d --><b/></a>)", "a(b)"},
        {R"(<a x="1" />)", "a[x=1]"},
        {R"(<a x = "1"/>)", "a[x=1]"},
        // Closing never leaves the root: a second top-level element becomes its child.
        {R"(<a></a><b/>)", "a(b)"},
        {R"(<a/><b/>)", "a(b)"},
        // End tags are not compared with the open element.
        {R"(<a><b></c><d/></a>)", "a(b,d)"},
        // An unquoted value directly followed by '/' keeps the slash and the element open.
        {R"(<a x=1/><b/>)", "a[x=1/](b)"},
        {R"(<a><b x="1"/>)", "a(b[x=1])"},
        {"<a\n\tx=\"1\"\r\n/>", "a[x=1]"},
    };
    for (const Case& c : cases)
    {
        const XMLParser parser = XMLParser::fromString(c.input);
        EXPECT_EQ(describe(parser.getRoot()), c.expected) << "input: " << c.input;
    }
}

TEST(XMLParserTest, MalformedInputGivesWhatTheRulesProduce)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", "<none>"},
        {"   \n", "<none>"},
        {"just text", "<none>"},
        {"<", "<none>"},
        {"<>", "<none>"},
        // A tag that names no element is skipped, whatever follows in it.
        {"< \n", "<none>"},
        {"<a><\t></a>", "a"},
        {"<a>< ?b/></a>", "a"},
        {"<a><\"b c\"/></a>", "a"},
        {">", "<none>"},
        {"</a>", "<none>"},
        {"<!-- only a comment -->", "<none>"},
        {"<?xml?>", "<none>"},
        {"<a", "a"},
        // The result is the element still open at the end, so a truncated document does not
        // pass for a complete one.
        {"<a><b", "b"},
        {"<a><b>", "b"},
        {"a>b<c>", "c"},
        {R"(<a x="1>)", "a[x=1]"},
        // The quote runs on to the next quote; the dangling name gets no value.
        {R"(<a x="1 y="2"/>)", "a[x=1 y=]"},
        {"<a x/>", "a"},
        {"<a/ x=\"1\">", "a[x=1]"},
        {"<<<>>>", "<<"},
        {std::string("<a\0b x=\"\0\"/>", 12), std::string("a\0b[x=\0]", 8)},
    };
    for (const Case& c : cases)
    {
        const XMLParser parser = XMLParser::fromString(c.input);
        EXPECT_EQ(describe(parser.getRoot()), c.expected) << "input: " << c.input;
    }
}

TEST(XMLParserTest, CapturesTextVerbatim)
{
    const XMLParser parser = XMLParser::fromString("<r><a> x \r\n\ty </a><b/></r>");
    ASSERT_NE(parser.getRoot(), nullptr);
    EXPECT_EQ(parser.getRoot()->getChildren("a").at(0)->getText(), " x \r\n\ty ");
    // A childless element never becomes current and so never gets text.
    EXPECT_EQ(parser.getRoot()->getChildren("b").at(0)->getText(), "");

    // Read back from the writer, an element with children holds the whitespace before its
    // end tag: a line break and the indentation of that tag.
    XMLNode a("a", nullptr);
    XMLNode* b = a.addChild("b");
    b->addChild("c");
    b->addChild("d");
    const XMLParser reread = XMLParser::fromString(a.toString());
    ASSERT_EQ(describe(reread.getRoot()), "a(b(c,d))");
    EXPECT_EQ(reread.getRoot()->getText(), "\n");
    EXPECT_EQ(reread.getRoot()->getChildren("b").at(0)->getText(), "\n  ");
}

TEST(XMLParserTest, RoundTripsAWrittenTreeThroughAFile)
{
    XMLNode problem("Problem", nullptr);
    problem.addAttribute("version", "1");
    XMLNode* prm = problem.addChild("Prm");
    prm->addAttribute("name", "Nearest-k");
    prm->addAttribute("value", "1.000 2.500 -0.333");
    prm->addAttribute("empty", "");
    prm->addAttribute("name", "duplicate");
    prm->addChild("Parameter")->addAttribute("Max neighbors", "20"); // blank in a name
    problem.addChild("Queries")->addChild("Query")->addChild("conf");
    problem.addChild("Visualizer");

    const fs::path directory = uniqueTestDirectory();
    const fs::path file = directory / "roundtrip.xml";
    ASSERT_TRUE(File::write(file.string(), "<?xml version=\"1.0\" ?>\n" + problem.toString()));
    const XMLParser parser(file.string());
    fs::remove_all(directory);
    ASSERT_NE(parser.getRoot(), nullptr);
    // Names with blanks are split into name and value tokens: the only lossy case.
    EXPECT_EQ(describe(parser.getRoot()),
              "Problem[version=1](Prm[name=Nearest-k,value=1.000 2.500 -0.333,empty=,"
              "name=duplicate](Parameter[Max=neighbors]),Queries(Query(conf)),Visualizer)");
}

TEST(XMLParserTest, FileWithoutDocumentGivesNoRoot)
{
    const fs::path directory = uniqueTestDirectory();
    const fs::path empty = directory / "empty.xml";
    ASSERT_TRUE(File::write(empty.string(), ""));
    EXPECT_EQ(XMLParser(empty.string()).getRoot(), nullptr);
    EXPECT_EQ(XMLParser("").getRoot(), nullptr);
    EXPECT_EQ(XMLParser((directory / "no_such_file.xml").string()).getRoot(), nullptr);
    EXPECT_EQ(XMLParser(directory.string()).getRoot(), nullptr);
    // Opening a FIFO would wait for a writer that never comes.
    const fs::path fifo = directory / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(XMLParser(fifo.string()).getRoot(), nullptr);
    fs::remove_all(directory);
}

TEST(XMLParserTest, StopsAtATextRunOrTagThatDoesNotFitTheBuffer)
{
    constexpr std::size_t longestRun = (std::size_t{1} << 20) - 1;
    const std::string fits(longestRun, 'x');
    const std::string tooLong(longestRun + 1, 'x');

    const XMLParser text = XMLParser::fromString("<r><a>" + fits + "</a><b/></r>");
    EXPECT_EQ(describe(text.getRoot()), "r(a,b)");
    EXPECT_EQ(text.getRoot()->getChildren("a").at(0)->getText(), fits);
    EXPECT_EQ(text.getProblem(), "");

    // Reading ends at the over-long run: the element open at that point is the result.
    const XMLParser longText = XMLParser::fromString("<r><a>" + tooLong + "</a><b/></r>");
    ASSERT_EQ(describe(longText.getRoot()), "a");
    EXPECT_EQ(longText.getRoot()->getText(), "");
    EXPECT_EQ(describe(longText.getRoot()->getParent()), "r(a)");
    // ... and the parser says where reading stopped, so that a reader can refuse the rest.
    EXPECT_EQ(longText.getProblem(), "a text longer than 1048575 characters starts on line 1");

    const std::string valueFits(longestRun - std::string("a v=\"\"/").size(), 'v');
    const XMLParser tag = XMLParser::fromString("<r><a v=\"" + valueFits + "\"/><b/></r>");
    EXPECT_EQ(describe(tag.getRoot()), "r(a[v=" + valueFits + "],b)");

    const XMLParser longTag = XMLParser::fromString("<r>\n\n<a v=\"" + valueFits + "v\"/><b/></r>");
    EXPECT_EQ(describe(longTag.getRoot()), "r");
    EXPECT_EQ(longTag.getProblem(), "a tag longer than 1048575 characters starts on line 3");
    EXPECT_EQ(XMLParser::fromString("<r><a>\n<b/>").getProblem(), "the file ends inside <a>");

    EXPECT_EQ(XMLParser::fromString(std::string(1 << 20, 'x')).getRoot(), nullptr);
    EXPECT_EQ(XMLParser::fromString(std::string("<").append(1 << 20, 'x')).getRoot(), nullptr);
}

TEST(XMLParserTest, SurvivesRandomInputAndDeepNesting)
{
    // Bytes biased towards the characters the reader reacts to.
    constexpr char kBiased[] = "<<>>\"\"//==!? ab\n\t\r\0\xff";
    const std::string alphabet(kBiased, sizeof(kBiased) - 1);
    std::mt19937 generator(20240607u);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 300);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 3000; ++round)
    {
        std::string input;
        const int size = length(generator);
        for (int i = 0; i < size; ++i)
        {
            input.push_back(round % 3 == 0 ? static_cast<char>(anyByte(generator))
                                           : alphabet[pick(generator)]);
        }
        const XMLParser parser = XMLParser::fromString(input);
        if (parser.getRoot() != nullptr)
        {
            EXPECT_FALSE(parser.getRoot()->toString().empty());
        }
    }

    // Unclosed elements nest as deep as the input goes; destroying them must not recurse.
    std::string deep;
    constexpr int depth = 200000;
    for (int i = 0; i < depth; ++i)
    {
        deep += "<a>";
    }
    const XMLParser parser = XMLParser::fromString(deep);
    ASSERT_NE(parser.getRoot(), nullptr);
    int levels = 1;
    for (const XMLNode* node = parser.getRoot(); node->getParent() != nullptr;
         node = node->getParent())
    {
        ++levels;
    }
    EXPECT_EQ(levels, depth);
}

TEST(StringConversionsTest, FormatsAndParsesNumbers)
{
    const std::vector<std::pair<float, std::string>> floats = {
        {1.0f / 3.0f, "0.333"}, {-0.0004f, "-0.000"},  {2.0f / 3.0f, "0.667"},
        {0.0f, "0.000"},        {-1.25f, "-1.250"},    {1e6f, "1000000.000"},
        {0.0006f, "0.001"},     {123.4564f, "123.456"}};
    for (const auto& [value, expected] : floats)
    {
        EXPECT_EQ(floatToString(value), expected) << value;
    }
    EXPECT_EQ(intToString(-7), "-7");
    EXPECT_EQ(intToString(0), "0");

    const std::vector<std::pair<std::string, float>> texts = {
        {"1.5", 1.5f}, {"  -2.25abc", -2.25f}, {"abc", 0.0f}, {"", 0.0f}, {"1e3", 1000.0f}};
    for (const auto& [text, expected] : texts)
    {
        EXPECT_FLOAT_EQ(stringToFloat(text), expected) << text;
    }
    EXPECT_EQ(stringToInt(" 12x"), 12);
    EXPECT_EQ(stringToInt("01"), 1);
    EXPECT_EQ(stringToInt("x1"), 0);
    EXPECT_EQ(stringToInt("-3.9"), -3);
}

TEST(StringConversionsTest, SplitsListsAtBlanks)
{
    EXPECT_EQ(stringToFloatList(""), std::vector<float>{});
    EXPECT_EQ(stringToFloatList("1 2.5 -3"), (std::vector<float>{1.0f, 2.5f, -3.0f}));
    // Blanks at either end or repeated do not add values.
    EXPECT_EQ(stringToFloatList("  1   x  "), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(stringToFloatList("   "), std::vector<float>{});
    EXPECT_EQ(stringToStringList("a  b c  "), (std::vector<std::string>{"a", "b", "c"}));
    // Tabs are not delimiters of lists.
    EXPECT_EQ(stringToStringList("a\tb"), std::vector<std::string>{"a\tb"});
}

/// Records what the interface's fixed operations hand to the abstract ones.
class RecordingDocument : public XMLInterface
{
public:
    bool fromXMLNode(XMLNode* node) override
    {
        readRoot = describe(node);
        return accept;
    }

    XMLNode* toXMLNode(bool flag) override
    {
        lastFlag = flag;
        auto* node = new XMLNode("doc", nullptr);
        node->addAttribute("v", floatToString(0.25f));
        node->addChild("item");
        return node;
    }

    bool accept = true;
    std::optional<std::string> readRoot;
    std::optional<bool> lastFlag;
};

class XMLInterfaceTest : public testing::Test
{
protected:
    void SetUp() override { directory = uniqueTestDirectory(); }
    void TearDown() override { fs::remove_all(directory); }

    std::string path(const std::string& name) const { return (directory / name).string(); }

    fs::path directory;
};

TEST_F(XMLInterfaceTest, LoadsOnlyFilesNamedAsXML)
{
    const std::string document = "<doc v=\"1\"><item/></doc>";
    struct Case
    {
        std::string name;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"problem.xml", true},     {"PROBLEM.XML", true},   {"problem.Xml", true},
        {"problem.xml.bak", true}, {"my.xmlfile", true},    {"problem.txt", false},
        {"problemxml", false},     {"problem.x ml", false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(File::write(path(c.name), document));
        RecordingDocument reader;
        EXPECT_EQ(reader.loadXML(path(c.name)), c.loads) << c.name;
        // A rejected name is not read at all, even though the file holds a document.
        EXPECT_EQ(reader.readRoot.has_value(), c.loads) << c.name;
    }
}

TEST_F(XMLInterfaceTest, LoadFailsWithoutDocumentOrWhenTheReaderRefuses)
{
    RecordingDocument reader;
    EXPECT_FALSE(reader.loadXML(path("missing.xml")));
    ASSERT_TRUE(File::write(path("empty.xml"), " \n"));
    EXPECT_FALSE(reader.loadXML(path("empty.xml")));
    EXPECT_FALSE(reader.readRoot.has_value());

    ASSERT_TRUE(File::write(path("doc.xml"), "<doc/>"));
    reader.accept = false;
    EXPECT_FALSE(reader.loadXML(path("doc.xml")));
    EXPECT_EQ(reader.readRoot, "doc");
}

TEST_F(XMLInterfaceTest, SavesTheWrittenTreeAndReadsItBack)
{
    RecordingDocument document;
    EXPECT_EQ(document.toXMLString(true), "<doc v=\"0.250\">\n  <item/>\n</doc>\n");
    EXPECT_EQ(document.lastFlag, true);

    document.saveXML(path("saved.xml"));
    EXPECT_EQ(document.lastFlag, false);
    EXPECT_TRUE(document.loadXML(path("saved.xml")));
    EXPECT_EQ(document.readRoot, "doc[v=0.250](item)");

    // A failed save is silent.
    document.saveXML(path("no/such/dir/saved.xml"));
}

} // namespace
} // namespace planex
