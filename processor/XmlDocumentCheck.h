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

        - it declares no document type and no entity;
        - it has exactly one root element, every element is closed by its own
          name, and outside the root there is nothing but white space, comments
          and processing instructions;
        - no element lies deeper than `maxDepth` (the root is at depth 1);
        - no element names an attribute twice, and every attribute is a name,
          an equals sign and a quoted value.

        Markup is ASCII, so UTF-8 text is scanned byte by byte. The scan keeps
        an explicit stack, never recursion. */
    struct XmlDocumentCheck
    {
        /** Far above any state or preset, which nest two levels. */
        static constexpr size_t maxDepth = 64;

        static bool isAcceptable (const std::string& utf8Text);
    };
}
