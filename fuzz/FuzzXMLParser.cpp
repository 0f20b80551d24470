// The XML reader: any bytes give a tree or none, and a tree it gives can be written and read
// back.
#include "FuzzSandbox.h"

#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <cstdlib>

using namespace planex;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const XMLParser parser = XMLParser::fromString(fuzz::inputText(data, size));
    const XMLNode* root = parser.getRoot();
    if (root == nullptr)
        return 0;
    const std::string written = root->toString(0);
    const XMLParser again = XMLParser::fromString(written);
    // Whatever the reader accepted, the writer's form of it is a document again.
    if (again.getRoot() == nullptr)
        std::abort();
    return 0;
}
