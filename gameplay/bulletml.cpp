// BulletML: the pattern tree built from a file (bulletml.h).
#include "gameplay/bulletml.h"

#include "base/numbers.h"

#include <expat.h>
#include <tinyxml2.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>

namespace bulletml {

namespace {

// Pairs an element's spelling with its node kind. The builder reads it both ways: from name to
// kind for each element, and from kind to name in error messages.
struct SName {
    const char* text;
    ENode kind;
};

// Searched by spelling in add(), but build() also indexes it by kind for its missing-label
// message. The rows must therefore stand in the order of the ENode values, counted from 0, or that
// message names the wrong element.
const SName NAMES[] = {
    {"bulletml", NODE_BULLETML},
    {"bullet", NODE_BULLET},
    {"action", NODE_ACTION},
    {"fire", NODE_FIRE},
    {"changeDirection", NODE_CHANGE_DIRECTION},
    {"changeSpeed", NODE_CHANGE_SPEED},
    {"accel", NODE_ACCEL},
    {"wait", NODE_WAIT},
    {"vanish", NODE_VANISH},
    {"repeat", NODE_REPEAT},
    {"direction", NODE_DIRECTION},
    {"speed", NODE_SPEED},
    {"horizontal", NODE_HORIZONTAL},
    {"vertical", NODE_VERTICAL},
    {"term", NODE_TERM},
    {"times", NODE_TIMES},
    {"bulletRef", NODE_BULLET_REF},
    {"actionRef", NODE_ACTION_REF},
    {"fireRef", NODE_FIRE_REF},
    {"param", NODE_PARAM},
};

// What an <action> may hold, as attach() asks it. A kind left out here is refused inside every
// action, even if it has a row in NAMES.
bool is_command(ENode kind) {
    switch (kind) {
    case NODE_ACTION:
    case NODE_ACTION_REF:
    case NODE_FIRE:
    case NODE_FIRE_REF:
    case NODE_CHANGE_DIRECTION:
    case NODE_CHANGE_SPEED:
    case NODE_ACCEL:
    case NODE_WAIT:
    case NODE_VANISH:
    case NODE_REPEAT:
        return true;
    default:
        return false;
    }
}

// The kinds whose text is a formula. add() treats them as leaves and returns before it looks at
// children, so a kind listed here can never reach attach() as a parent. <wait> is both a command
// and a number.
bool holds_number(ENode kind) {
    switch (kind) {
    case NODE_DIRECTION:
    case NODE_SPEED:
    case NODE_HORIZONTAL:
    case NODE_VERTICAL:
    case NODE_TERM:
    case NODE_TIMES:
    case NODE_WAIT:
    case NODE_PARAM:
        return true;
    default:
        return false;
    }
}

} // namespace

// Builds a pattern from the XML tree, checking what every element needs.
class CPatternBuilder {
  public:
    // Keeps a reference, so the pattern must outlive the builder. It should come in empty, because
    // build() appends the root first and counts on nothing before it.
    explicit CPatternBuilder(CPattern& pattern) : pattern(pattern) {}

    // Works in two steps: first the whole tree is added and labels are gathered, then references
    // are resolved, so a reference may name something defined further down. On false the pattern
    // is left half filled and must be thrown away, as parse() does.
    bool build(const tinyxml2::XMLElement* root, std::string& error) {
        if (std::strcmp(root->Name(), "bulletml") != 0)
            return fail(root, "the document is not <bulletml>", error);
        // A missing type, "vertical" and "none" all leave the pattern's horizontal flag as it was;
        // "horizontal" alone sets it.
        if (const char* type = root->Attribute("type")) {
            if (std::strcmp(type, "horizontal") == 0)
                pattern.horizontal = true;
            else if (std::strcmp(type, "vertical") != 0 && std::strcmp(type, "none") != 0)
                return fail(root, std::string("an unknown type \"") + type + "\"", error);
        }
        // The root takes the first slot, so its children start at index 1. They are not attached
        // to it: they are reached through tops or through a reference's target.
        pattern.nodes.emplace_back(NODE_BULLETML);
        for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            int index = add(child, error);
            if (index < 0)
                return false;
            const SNode& made = pattern.node(index);
            // Tested after the child has been built, so a mistake inside a misplaced element is
            // reported before its place is.
            if (made.kind != NODE_BULLET && made.kind != NODE_ACTION && made.kind != NODE_FIRE)
                return fail(child, std::string("<") + child->Name() + "> at the top", error);
            // An unlabelled element at the top is accepted and stays in the pattern, but no
            // reference can find it and it is no top action.
            const char* label = child->Attribute("label");
            if (!label)
                continue;
            // Each kind has its own map, so a <bullet> and an <action> may share a label. Labels
            // of nested elements are not entered, so a reference cannot name them.
            labels[made.kind].emplace(label, index); // the first of a label counts
            // A prefix test that minds case: "top", "top2" and "topmost" count, "Top" does not.
            // Two actions with the same such label both become top actions, although references
            // find just the first.
            if (made.kind == NODE_ACTION && std::strncmp(label, "top", 3) == 0)
                pattern.tops.push_back(index);
        }
        // Runs once every label is known. The error gives the line of the reference, taken from
        // its node, since the XML element is no longer at hand.
        for (const SUnresolved& ref : refs) {
            const ENode wanted = ref.kind == NODE_BULLET_REF   ? NODE_BULLET
                                 : ref.kind == NODE_ACTION_REF ? NODE_ACTION
                                                               : NODE_FIRE;
            auto found = labels[wanted].find(ref.label);
            if (found == labels[wanted].end()) {
                error = "line " + std::to_string(pattern.node(ref.node).line) + ": no <" +
                        NAMES[wanted].text + "> labelled \"" + ref.label + "\"";
                return false;
            }
            // The target is an index, not a copy, so several references share one definition. An
            // action may also refer to itself or to one that encloses it, so code that follows
            // targets cannot assume a tree that ends.
            pattern.nodes[static_cast<size_t>(ref.node)].target = found->second;
        }
        if (pattern.tops.size() > CPattern::MAX_TOP_ACTIONS) {
            error = "more than " + std::to_string(CPattern::MAX_TOP_ACTIONS) +
                    " top actions (actions whose label starts with \"top\")";
            return false;
        }
        if (pattern.tops.empty()) {
            error = "no top action (an <action> whose label starts with \"top\")";
            return false;
        }
        return true;
    }

  private:
    // A reference put aside until all labels are in: its node, the kind of reference, which
    // decides the map to search, and the label it asks for.
    struct SUnresolved {
        int node;
        ENode kind;
        std::string label;
    };

    // Always false, so that a bool method can report and leave in one statement; refuse() does the
    // same for methods that return an index.
    bool fail(const tinyxml2::XMLElement* at, const std::string& what, std::string& error) {
        error = "line " + std::to_string(at->GetLineNum()) + ": " + what;
        return false;
    }
    int refuse(const tinyxml2::XMLElement* at, const std::string& what, std::string& error) {
        fail(at, what, error);
        return -1;
    }

    // Adds the element and what it holds; its index, or -1 with the error.
    int add(const tinyxml2::XMLElement* element, std::string& error) {
        // The <bulletml> row is in the table for the messages, but build() makes the root itself,
        // so one met here is nested and refused like an unknown name.
        const SName* name = nullptr;
        for (const SName& candidate : NAMES)
            if (std::strcmp(candidate.text, element->Name()) == 0)
                name = &candidate;
        if (!name || name->kind == NODE_BULLETML)
            return refuse(element, std::string("an unknown element <") + element->Name() + ">",
                          error);
        // The index is kept rather than a reference, because the recursion below appends more
        // nodes. A parent comes before what it holds: in <bulletml><action><fire> the three get 0,
        // 1 and 2.
        const int index = static_cast<int>(pattern.nodes.size());
        pattern.nodes.emplace_back(name->kind);
        pattern.nodes.back().line = element->GetLineNum();
        // Must come before any child is added: type_of() writes to the last node, which is this
        // element's just now.
        if (!type_of(element, name->kind, error))
            return -1;
        if (holds_number(name->kind)) {
            // GetText() gives null for an element without text, which goes on as an empty formula,
            // so parse_formula() decides whether that is an error.
            const char* text = element->GetText();
            std::vector<SOperation> code;
            std::string problem = parse_formula(text ? text : "", code);
            if (!problem.empty())
                return refuse(element, problem + " in <" + name->text + ">", error);
            // Refused while loading, so that no formula that fails fits_stack() ever gets into the
            // pattern.
            if (!fits_stack(code))
                return refuse(element, std::string("a number too long in <") + name->text + ">",
                              error);
            // Takes the size before the push below, which is the slot the formula is about to get:
            // with 3 formulas stored it becomes 3. The two statements must keep this order.
            pattern.nodes[static_cast<size_t>(index)].expression =
                static_cast<int>(pattern.expressions.size());
            pattern.expressions.push_back(std::move(code));
            if (element->FirstChildElement())
                return refuse(element,
                              std::string("<") + name->text + "> holds an element, not a number",
                              error);
            return index;
        }
        if (name->kind == NODE_BULLET_REF || name->kind == NODE_ACTION_REF ||
            name->kind == NODE_FIRE_REF) {
            const char* label = element->Attribute("label");
            if (!label)
                return refuse(element, std::string("<") + name->text + "> without a label", error);
            // Only the reference is noted here; its <param> children are still read by the loop
            // below.
            refs.push_back(SUnresolved{index, name->kind, label});
        }
        std::vector<int> children;
        // Each child is built whole, with all it holds, before its parent files it. The list keeps
        // document order, which complete() needs to choose the first of a kind.
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            const int made = add(child, error);
            if (made < 0)
                return -1;
            if (!attach(index, made, element, child, error))
                return -1;
            children.push_back(made);
        }
        return complete(index, children, element, error) ? index : -1;
    }

    // Without the attribute the node keeps its default type. "aim" outside <direction> counts as
    // an unknown type, while a known type on an element that takes none, such as "absolute" on
    // <wait>, gets the second message.
    bool type_of(const tinyxml2::XMLElement* element, ENode kind, std::string& error) {
        const char* type = element->Attribute("type");
        if (!type)
            return true;
        EValueType value = TYPE_NONE;
        if (std::strcmp(type, "absolute") == 0)
            value = TYPE_ABSOLUTE;
        else if (std::strcmp(type, "relative") == 0)
            value = TYPE_RELATIVE;
        else if (std::strcmp(type, "sequence") == 0)
            value = TYPE_SEQUENCE;
        else if (std::strcmp(type, "aim") == 0 && kind == NODE_DIRECTION)
            value = TYPE_AIM;
        else
            return fail(element, std::string("an unknown type \"") + type + "\"", error);
        if (kind != NODE_DIRECTION && kind != NODE_SPEED && kind != NODE_HORIZONTAL &&
            kind != NODE_VERTICAL)
            return fail(element, std::string("a type on <") + element->Name() + ">", error);
        pattern.nodes.back().type = value;
        return true;
    }

    // Files the child in its parent; false for a child the parent may not
    // hold.
    bool attach(int parent, int child, const tinyxml2::XMLElement* element,
                const tinyxml2::XMLElement* child_element, std::string& error) {
        // This reference holds for the whole method because nothing here adds a node.
        SNode& node = pattern.nodes[static_cast<size_t>(parent)];
        const SNode& made = pattern.node(child);
        // A negative slot is an empty one. A second child of the same kind is accepted without an
        // error but not filed, so of two <speed> elements in a <fire> the first counts.
        auto first = [](int& slot, int value) {
            if (slot < 0)
                slot = value;
        };
        bool fits = false;
        switch (node.kind) {
        case NODE_ACTION:
            fits = is_command(made.kind);
            if (fits)
                node.commands.push_back(child);
            break;
        case NODE_BULLET:
            // Actions are allowed here but filed by complete(), which needs all the children to
            // put them in order. The same goes for a fire's bullet and a repeat's action.
            fits = made.kind == NODE_DIRECTION || made.kind == NODE_SPEED ||
                   made.kind == NODE_ACTION || made.kind == NODE_ACTION_REF;
            if (made.kind == NODE_DIRECTION)
                first(node.direction, child);
            else if (made.kind == NODE_SPEED)
                first(node.speed, child);
            break;
        case NODE_FIRE:
            fits = made.kind == NODE_DIRECTION || made.kind == NODE_SPEED ||
                   made.kind == NODE_BULLET || made.kind == NODE_BULLET_REF;
            if (made.kind == NODE_DIRECTION)
                first(node.direction, child);
            else if (made.kind == NODE_SPEED)
                first(node.speed, child);
            break;
        case NODE_CHANGE_DIRECTION:
            fits = made.kind == NODE_DIRECTION || made.kind == NODE_TERM;
            // A child that does not fit also lands in term here. That does no harm, because fits
            // is then false and the whole build is given up.
            first(made.kind == NODE_DIRECTION ? node.direction : node.term, child);
            break;
        case NODE_CHANGE_SPEED:
            fits = made.kind == NODE_SPEED || made.kind == NODE_TERM;
            first(made.kind == NODE_SPEED ? node.speed : node.term, child);
            break;
        case NODE_ACCEL:
            fits = made.kind == NODE_HORIZONTAL || made.kind == NODE_VERTICAL ||
                   made.kind == NODE_TERM;
            if (made.kind == NODE_HORIZONTAL)
                first(node.horizontal, child);
            else if (made.kind == NODE_VERTICAL)
                first(node.vertical, child);
            else
                first(node.term, child);
            break;
        case NODE_REPEAT:
            fits =
                made.kind == NODE_TIMES || made.kind == NODE_ACTION || made.kind == NODE_ACTION_REF;
            if (made.kind == NODE_TIMES)
                first(node.times, child);
            break;
        case NODE_BULLET_REF:
        case NODE_ACTION_REF:
        case NODE_FIRE_REF:
            fits = made.kind == NODE_PARAM;
            // Files the formula's index, not the node's, in document order, so the first <param>
            // is parameters[0].
            if (fits)
                node.parameters.push_back(made.expression);
            break;
        // Kinds that may hold nothing, such as <vanish>, end here with fits false, so any child in
        // them is an error.
        default:
            break;
        }
        if (!fits)
            return fail(child_element,
                        std::string("<") + child_element->Name() + "> inside <" + element->Name() +
                            ">",
                        error);
        return true;
    }

    // Checks that the element holds what it needs, and orders what it
    // chooses between: a bullet's actions before its actionRefs, a fire's
    // bullet before a bulletRef, a repeat's action before an actionRef.
    bool complete(int index, const std::vector<int>& children, const tinyxml2::XMLElement* element,
                  std::string& error) {
        SNode& node = pattern.nodes[static_cast<size_t>(index)];
        // The first child of the kind in document order, or -1 if there is none.
        auto pick = [&](ENode kind) {
            for (int child : children)
                if (pattern.node(child).kind == kind)
                    return child;
            return -1;
        };
        switch (node.kind) {
        case NODE_BULLET:
            // The outer loop goes over kinds, so children given as actionRef, action, actionRef
            // are filed as the action and then the two references in their order.
            for (ENode kind : {NODE_ACTION, NODE_ACTION_REF})
                for (int child : children)
                    if (pattern.node(child).kind == kind)
                        node.actions.push_back(child);
            break;
        case NODE_FIRE:
            node.bullet = pick(NODE_BULLET) >= 0 ? pick(NODE_BULLET) : pick(NODE_BULLET_REF);
            if (node.bullet < 0)
                return fail(element, "<fire> without a <bullet> or <bulletRef>", error);
            break;
        case NODE_CHANGE_DIRECTION:
            if (node.direction < 0 || node.term < 0)
                return fail(element, "<changeDirection> needs a <direction> and a <term>", error);
            break;
        case NODE_CHANGE_SPEED:
            if (node.speed < 0 || node.term < 0)
                return fail(element, "<changeSpeed> needs a <speed> and a <term>", error);
            break;
        case NODE_ACCEL:
            // The term alone is enough. Either axis may be missing and its slot then stays
            // negative, which whoever reads the node has to test.
            if (node.term < 0)
                return fail(element, "<accel> needs a <term>", error);
            break;
        case NODE_REPEAT:
            node.action = pick(NODE_ACTION) >= 0 ? pick(NODE_ACTION) : pick(NODE_ACTION_REF);
            if (node.times < 0 || node.action < 0)
                return fail(element, "<repeat> needs <times> and an <action> or <actionRef>",
                            error);
            break;
        default:
            break;
        }
        return true;
    }

    // Whether the formula's evaluation fits the evaluator's fixed stack.

    CPattern& pattern;
    // Indexed by node kind, so NODE_PARAM must stay the highest value of ENode; a kind added after
    // it would need a larger array.
    std::map<std::string, int> labels[NODE_PARAM + 1];
    std::vector<SUnresolved> refs;
};

namespace {

// The elements open at the parser's position, with the lines they opened on.
struct SOpenElements {
    // The handlers get nothing but a pointer to this struct, so the parser travels in it to be
    // asked for the current line.
    XML_Parser parser;
    std::vector<std::pair<std::string, unsigned long>> open;
};

// Copies the name, since expat's pointer is good only during the call.
void XMLCALL element_opens(void* data, const XML_Char* name, const XML_Char**) {
    auto* elements = static_cast<SOpenElements*>(data);
    elements->open.emplace_back(name, XML_GetCurrentLineNumber(elements->parser));
}

// Expat does not call this for a close tag that does not match, so after such a fault the last
// entry is still the element that was open.
void XMLCALL element_closes(void* data, const XML_Char*) {
    auto* elements = static_cast<SOpenElements*>(data);
    if (!elements->open.empty())
        elements->open.pop_back();
}

// Where and why text is no well-formed XML, as expat finds it: the line of
// the fault, and for a close tag that does not match, both names; "" when
// expat finds none.
std::string xml_fault(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    // An empty result makes parse() fall back on tinyxml2's own message.
    if (!parser)
        return "";
    SOpenElements elements{parser, {}};
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(parser, element_opens, element_closes);
    std::string fault;
    // XML_TRUE marks the text as complete; without it an element left open at the end would pass
    // as input still to come.
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(parser);
        fault =
            "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": not well-formed XML: ";
        // Expat stands at the close tag's name, or at its "</".
        const XML_Index at = XML_GetCurrentByteIndex(parser);
        // Searching backwards from that place finds the "</" in both cases. In "<a><b></a>" expat
        // stands at 8, the search gives 6, the name runs from 8 up to 9, and the message says that
        // </a> closes <b>.
        const std::size_t tag =
            at >= 0 ? text.rfind("</", static_cast<std::size_t>(at)) : std::string::npos;
        if (code == XML_ERROR_TAG_MISMATCH && !elements.open.empty() && tag != std::string::npos) {
            const std::size_t start = tag + 2;
            const std::size_t end = text.find_first_of(" \t\r\n>", start);
            const std::string closing =
                text.substr(start, (end == std::string::npos ? text.size() : end) - start);
            fault += "</" + closing + "> closes <" + elements.open.back().first +
                     ">, opened on line " + std::to_string(elements.open.back().second);
        } else {
            // Expat counts columns from 0, and the message counts them from 1.
            fault += std::string(XML_ErrorString(code)) + " (column " +
                     std::to_string(XML_GetCurrentColumnNumber(parser) + 1) + ")";
            // Expat gives this same code for a text with no element and for one that ends too
            // early. An entry still open means the latter, and the innermost one is named.
            if (code == XML_ERROR_NO_ELEMENTS && !elements.open.empty())
                fault += ": <" + elements.open.back().first + ">, opened on line " +
                         std::to_string(elements.open.back().second) + ", is never closed";
        }
    }
    XML_ParserFree(parser);
    return fault;
}

} // namespace

// Null with the error filled in on any failure. The pattern is handed out as const and shared, so
// several users can read one tree.
std::shared_ptr<const CPattern> CPattern::parse(const std::string& text, std::string& error) {
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        // The text is parsed a second time, by expat, only after tinyxml2 has refused it, to get a
        // clearer message. Where expat finds no fault, tinyxml2's line and error name are used.
        error = xml_fault(text);
        if (error.empty())
            error = "line " + std::to_string(document.ErrorLineNum()) + ": not well-formed XML (" +
                    tinyxml2::XMLDocument::ErrorIDToName(document.ErrorID()) + ")";
        return nullptr;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    // A text with nothing but comments, say, parses well and has no root, and build() reads the
    // root without a test.
    if (!root) {
        error = "no element";
        return nullptr;
    }
    auto pattern = std::make_shared<CPattern>();
    // The labels and pending references live in the builder and go with it; what the pattern needs
    // of them has become node indices by then.
    CPatternBuilder builder(*pattern);
    if (!builder.build(root, error))
        return nullptr;
    return pattern;
}

// The index must be one that add() stored in a node or in a reference's parameters; it is not
// checked here.
double CPattern::evaluate(int expression, const SEvaluation& with) const {
    return evaluate_formula(expressions[static_cast<size_t>(expression)], with);
}

} // namespace bulletml
