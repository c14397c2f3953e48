#include "XmlDocumentCheck.h"

#include <expat.h>

#include <limits>
#include <memory>

namespace lumo
{
    namespace
    {
        // Expat reports what is not well-formed XML itself: unclosed or
        // mismatched elements, text or a second element after the root,
        // attributes named twice or written without a quoted value, unknown
        // entities. What it would accept but the framework's reader must not
        // see is refused here: a document type (its entities) and deep nesting.
        struct Scan
        {
            XML_Parser parser = nullptr;
            size_t depth = 0;
            bool refused = false;

            void refuse()
            {
                refused = true;
                XML_StopParser (parser, XML_FALSE);
            }
        };

        void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
        {
            auto& scan = *static_cast<Scan*> (userData);

            if (++scan.depth > XmlDocumentCheck::maxDepth)
                scan.refuse();
        }

        void XMLCALL endElement (void* userData, const XML_Char*)
        {
            --static_cast<Scan*> (userData)->depth;
        }

        void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            static_cast<Scan*> (userData)->refuse();
        }

        struct ParserDeleter
        {
            void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
        };
    }

    bool XmlDocumentCheck::isAcceptable (const std::string& utf8Text)
    {
        if (utf8Text.size() > (size_t) std::numeric_limits<int>::max())
            return false;

        const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser { XML_ParserCreate ("UTF-8") };

        if (parser == nullptr)
            return false;

        Scan scan;
        scan.parser = parser.get();

        XML_SetUserData (parser.get(), &scan);
        XML_SetElementHandler (parser.get(), startElement, endElement);
        XML_SetStartDoctypeDeclHandler (parser.get(), startDoctype);

        const auto status = XML_Parse (parser.get(), utf8Text.data(), (int) utf8Text.size(), XML_TRUE);
        return status == XML_STATUS_OK && ! scan.refused;
    }
}
