/*
 * Screens XML text from outside in two passes. The first is a case-insensitive search that rejects
 * any document type or entity declaration anywhere in the text, even inside a comment or an
 * attribute value. The second is a single forward scan by Scanner, whose helpers all share one
 * read position and which keeps a vector of open element names as its stack. Comments and
 * processing instructions are skipped whole, and CDATA only inside an element. Each tag is read as
 * a name followed, for an opening tag, by its attributes, and the stack decides nesting, the depth
 * limit and the single root.
 */
#include "XmlDocumentCheck.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lumo
{
    namespace
    {
        bool isSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }

        // Lower-cases each byte through unsigned char, since std::tolower is undefined for
        // negative values, such as UTF-8 bytes above 127 where char is signed.
        bool containsIgnoringCase (const std::string& text, const char* what)
        {
            const auto length = std::strlen (what);

            const auto it = std::search (text.begin(), text.end(), what, what + length, [] (char a, char b)
            {
                return std::tolower ((unsigned char) a) == std::tolower ((unsigned char) b);
            });

            return it != text.end();
        }

        // Holds only a reference to the text, so it must not outlive the string it scans.
        class Scanner
        {
        public:
            explicit Scanner (const std::string& t) : text (t)
            {
                // Without this skip, the three mark bytes would count as text before the root and
                // fail the check below.
                if (startsWith ("\xef\xbb\xbf"))
                    i = 3; // a UTF-8 byte order mark
            }

            bool run()
            {
                std::vector<std::string> open;
                bool rootSeen = false;

                while (i < text.size())
                {
                    if (text[i] != '<')
                    {
                        // Text between tags is checked only outside every element, where it may be
                        // white space alone; inside an element it passes unread.
                        if (open.empty() && ! isSpace (text[i]))
                            return false;

                        ++i;
                        continue;
                    }

                    // Comments and CDATA must be tested before the general `<!` rejection further
                    // down, which would otherwise refuse them.
                    if (startsWith ("<!--"))
                    {
                        if (! skipPast ("-->"))
                            return false;

                        continue;
                    }

                    if (startsWith ("<?"))
                    {
                        if (! skipPast ("?>"))
                            return false;

                        continue;
                    }

                    if (startsWith ("<![CDATA["))
                    {
                        // CDATA before or after the root element is refused.
                        if (open.empty() || ! skipPast ("]]>"))
                            return false;

                        continue;
                    }

                    if (startsWith ("<!"))
                        return false; // declarations of any other kind

                    const bool closing = startsWith ("</");
                    // Moves `i` past the opening bracket, and past the slash of a closing tag, so
                    // it now points at the element name.
                    i += closing ? 2 : 1;

                    std::string name;

                    if (! readName (name))
                        return false;

                    if (closing)
                    {
                        skipSpace();

                        // The name must match the innermost open element: `<a><b></a>` fails
                        // because `b` is on top of the stack.
                        if (! consume ('>') || open.empty() || open.back() != name)
                            return false;

                        open.pop_back();
                        continue;
                    }

                    if (open.empty() && rootSeen)
                        return false; // a second root

                    bool selfClosing = false;

                    if (! readAttributes (selfClosing))
                        return false;

                    rootSeen = true;

                    if (! selfClosing)
                    {
                        // With 64 names already open, a further opening tag that would stay open
                        // is refused, so the root counts as depth 1.
                        if (open.size() >= XmlDocumentCheck::maxDepth)
                            return false;

                        open.push_back (std::move (name));
                    }
                }

                // Empty text, text holding only comments or instructions, and an element left
                // unclosed all fail here.
                return rootSeen && open.empty();
            }

        private:
            bool startsWith (const char* what) const
            {
                // compare shortens the length to what is left of the text, so a prefix cut off by
                // the end of the text does not match.
                return text.compare (i, std::strlen (what), what) == 0;
            }

            bool skipPast (const char* terminator)
            {
                const auto end = text.find (terminator, i);

                if (end == std::string::npos)
                    return false;

                i = end + std::strlen (terminator);
                return true;
            }

            void skipSpace()
            {
                while (i < text.size() && isSpace (text[i]))
                    ++i;
            }

            bool consume (char c)
            {
                if (i < text.size() && text[i] == c)
                {
                    ++i;
                    return true;
                }

                return false;
            }

            bool readName (std::string& name)
            {
                const auto start = i;

                // A name ends at white space or at any of `= / > " ' <`; no other character is
                // checked.
                while (i < text.size() && ! isSpace (text[i]) && std::strchr ("=/>\"'<", text[i]) == nullptr)
                    ++i;

                name = text.substr (start, i - start);
                // An empty name, as in `<>` or `< a>`, fails.
                return ! name.empty();
            }

            // Reads `name="value"` pairs up to the end of an opening tag.
            bool readAttributes (bool& selfClosing)
            {
                // A set, not a list: a document with a hundred thousand
                // attributes is checked in linear time.
                std::unordered_set<std::string_view> names;

                // Each pass either ends the tag or reads one attribute; the set holds views into
                // the text, which stays alive for the whole scan.
                for (;;)
                {
                    const auto before = i;
                    skipSpace();

                    if (consume ('>'))
                        return true;

                    if (consume ('/'))
                    {
                        selfClosing = true;
                        // The slash must be followed at once by `>`, so `<a/ >` fails.
                        return consume ('>');
                    }

                    // This also fails when a quote or `=` follows the tag name directly, and at
                    // `y` in `<a x='1'y='2'>`.
                    if (i == before)
                        return false; // attributes must be separated by white space

                    const auto nameStart = i;
                    std::string name;

                    if (! readName (name))
                        return false;

                    // `<a x='1' x='2'>` fails on the second `x`.
                    if (! names.insert (std::string_view (text).substr (nameStart, name.size())).second)
                        return false;

                    skipSpace();

                    if (! consume ('='))
                        return false;

                    skipSpace();

                    if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
                        return false;

                    const auto quote = text[i++];
                    // The value runs to the next matching quote; its content, including `<` and
                    // `>`, is not examined.
                    const auto end = text.find (quote, i);

                    if (end == std::string::npos)
                        return false;

                    i = end + 1;
                }
            }

            const std::string& text;
            size_t i = 0;
        };
    }

    bool XmlDocumentCheck::isAcceptable (const std::string& utf8Text)
    {
        // Document type declarations are never part of our documents, and the
        // reader expands their entities recursively.
        if (containsIgnoringCase (utf8Text, "<!DOCTYPE") || containsIgnoringCase (utf8Text, "<!ENTITY"))
            return false;

        return Scanner (utf8Text).run();
    }
}
