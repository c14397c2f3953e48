#pragma once

#include <string>

namespace lumo
{
    /** Checks the text of an XML document from outside (a host's saved state, a
        preset file) before the framework's XML reader sees it.

        The framework's reader descends recursively, so deep nesting overflows
        the stack; it expands entities of a document type declaration; it does
        not compare closing tags with opening ones; it ignores what follows the
        root element; and with an attribute named twice it reads the first value
        where its writer keeps the last. A document passes only when:

        - it is well-formed XML in UTF-8 (Expat reads it, without recursion):
          one root element, every element closed by its own name, nothing but
          white space, comments and processing instructions outside the root,
          no attribute named twice, no unknown entity;
        - it declares no document type, and so no entity;
        - no element lies deeper than `maxDepth` (the root is at depth 1). */
    struct XmlDocumentCheck
    {
        /** Far above any state or preset, which nest two levels. */
        static constexpr size_t maxDepth = 64;

        static bool isAcceptable (const std::string& utf8Text);
    };
}
