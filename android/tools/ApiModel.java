import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The platform's public API as its signature file lists it ("Signature format: 2.0"):
 * classes by internal name with their supertypes, methods by name and descriptor,
 * fields by name. Generic types are erased the way javac erases them.
 */
final class ApiModel {
    static final class Member {
        final String name, descriptor;  // descriptor "" for fields
        final int access;                // java.lang.reflect.Modifier bits
        final String value;              // a constant field's value as written, or null
        final String type;               // a field's descriptor
        String signature;                // generic signature where type variables appear, else null
        Member(String name, String descriptor, int access, String value, String type) {
            this.name = name; this.descriptor = descriptor; this.access = access; this.value = value; this.type = type;
        }
    }

    static final class ApiClass {
        final String name;  // internal, e.g. android/view/View$OnClickListener
        int access;
        String kind;        // class, interface, enum, @interface
        String superName;
        final List<String> interfaces = new ArrayList<>();
        final Map<String, Member> methods = new LinkedHashMap<>();  // key name + descriptor
        final Map<String, Member> fields = new LinkedHashMap<>();
        final Map<String, String> typeVars = new HashMap<>();       // name -> erased descriptor
        final List<String> ownTypeParams = new ArrayList<>();       // declared here, in order
        String outer;       // internal name of the enclosing class, or null
        ApiClass(String name) { this.name = name; }
        boolean isInterface() { return kind.equals("interface") || kind.equals("@interface"); }
    }

    final Map<String, ApiClass> classes = new LinkedHashMap<>();
    // Dotted source name (android.view.View.OnClickListener) -> internal name.
    private final Map<String, String> byDotted = new HashMap<>();

    static final int PUBLIC = 1, PRIVATE = 2, PROTECTED = 4, STATIC = 8, FINAL = 16, SYNCHRONIZED = 32,
            VOLATILE = 64, TRANSIENT = 128, NATIVE = 256, INTERFACE = 512, ABSTRACT = 1024, DEFAULT = 1 << 20;

    private static final Pattern CLASS_LINE = Pattern.compile(
            "^((?:[a-z]+ )*)(class|interface|enum|@interface) (\\S+?)(<.*?>)?( extends .*?)?( implements .*?)? \\{$");

    static ApiModel load(Path signatures) throws IOException {
        List<String> lines = Files.readAllLines(signatures, StandardCharsets.UTF_8);
        ApiModel m = new ApiModel();
        // First the names, so that types can be told from packages in the second pass.
        String pkg = null;
        for (String raw : lines) {
            String line = stripAnnotations(raw.trim());
            if (line.startsWith("package ")) pkg = line.substring(8, line.length() - 2).trim();
            Matcher c = CLASS_LINE.matcher(line);
            if (pkg != null && c.matches()) {
                String simple = c.group(3);
                String internal = pkg.replace('.', '/') + "/" + simple.replace('.', '$');
                m.byDotted.put(pkg + "." + simple, internal);
            }
        }
        pkg = null;
        ApiClass cur = null;
        for (String raw : lines) {
            String line = stripAnnotations(raw.trim());
            if (line.isEmpty() || line.startsWith("//")) continue;
            if (line.startsWith("package ")) { pkg = line.substring(8, line.length() - 2).trim(); continue; }
            if (line.equals("}")) { cur = null; continue; }
            Matcher c = CLASS_LINE.matcher(line);
            if (c.matches()) {
                cur = m.declareClass(pkg, c);
                continue;
            }
            if (cur == null) continue;
            int comment = line.indexOf(" // ");
            if (comment >= 0) line = line.substring(0, comment);
            if (line.endsWith(";")) line = line.substring(0, line.length() - 1);
            if (line.startsWith("ctor ")) m.member(cur, line.substring(5), true);
            else if (line.startsWith("method ")) m.member(cur, line.substring(7), false);
            else if (line.startsWith("field ") || line.startsWith("enum_constant ")) m.field(cur, line.substring(line.indexOf(' ') + 1));
        }
        return m;
    }

    private ApiClass declareClass(String pkg, Matcher c) {
        String simple = c.group(3);
        ApiClass k = new ApiClass(pkg.replace('.', '/') + "/" + simple.replace('.', '$'));
        k.kind = c.group(2);
        k.access = modifiers(c.group(1));
        int dot = simple.lastIndexOf('.');
        if (dot >= 0) {
            k.outer = pkg.replace('.', '/') + "/" + simple.substring(0, dot).replace('.', '$');
            ApiClass outer = classes.get(k.outer);
            // A nested class that is not static sees its outer class's type variables.
            if (outer != null && (k.access & STATIC) == 0) k.typeVars.putAll(outer.typeVars);
        }
        if (c.group(4) != null) k.ownTypeParams.addAll(typeParams(c.group(4), k.typeVars, k.typeVars));
        List<String> ext = c.group(5) == null ? new ArrayList<>() : splitTypes(c.group(5).substring(9));
        List<String> impl = c.group(6) == null ? new ArrayList<>() : splitTypes(c.group(6).substring(12));
        switch (k.kind) {
            case "interface":
                k.superName = "java/lang/Object";
                for (String t : ext) k.interfaces.add(internal(t, k.typeVars));
                break;
            case "@interface":
                k.superName = "java/lang/Object";
                k.interfaces.add("java/lang/annotation/Annotation");
                break;
            case "enum":
                k.superName = "java/lang/Enum";
                break;
            default:
                k.superName = k.name.equals("java/lang/Object") ? null
                        : ext.isEmpty() ? "java/lang/Object" : internal(ext.get(0), k.typeVars);
        }
        for (String t : impl) k.interfaces.add(internal(t, k.typeVars));
        classes.put(k.name, k);
        return k;
    }

    private void member(ApiClass k, String decl, boolean ctor) {
        Map<String, String> vars = new HashMap<>(k.typeVars);
        int open = decl.indexOf('(');
        String head = decl.substring(0, open).trim();
        String params = decl.substring(open + 1, decl.lastIndexOf(')'));
        // Modifiers, then type parameters, then the return type and the name.
        List<String> words = splitTypes(head);
        int access = 0, i = 0;
        for (; i < words.size(); i++) {
            int bit = modifier(words.get(i));
            if (bit == 0) break;
            access |= bit;
        }
        List<String> own = new ArrayList<>();
        if (i < words.size() && words.get(i).startsWith("<")) own = typeParams(words.get(i++), vars, vars);
        String name, ret, retSig;
        if (ctor) {
            name = "<init>";
            ret = retSig = "V";
        } else {
            ret = descriptor(words.get(i), vars);
            retSig = signature(words.get(i), vars);
            name = words.get(i + 1);
        }
        StringBuilder d = new StringBuilder("("), sig = new StringBuilder();
        if (!own.isEmpty()) sig.append(typeParamSignature(own, vars));
        sig.append('(');
        for (String p : splitParams(params)) {
            d.append(descriptor(p, vars));
            sig.append(signature(p, vars));
        }
        d.append(')').append(ret);
        sig.append(')').append(retSig);
        if (k.isInterface() && !ctor && (access & (STATIC | DEFAULT)) == 0) access |= ABSTRACT;
        Member m = new Member(name, d.toString(), access, null, null);
        if (!sig.toString().equals(d.toString())) m.signature = sig.toString();
        k.methods.put(name + d, m);
    }

    private void field(ApiClass k, String decl) {
        String value = null;
        int eq = decl.indexOf(" = ");
        if (eq >= 0) {
            value = decl.substring(eq + 3).trim();
            decl = decl.substring(0, eq);
        }
        List<String> words = splitTypes(decl);
        int access = 0, i = 0;
        for (; i < words.size(); i++) {
            int bit = modifier(words.get(i));
            if (bit == 0) break;
            access |= bit;
        }
        String type = descriptor(words.get(i), k.typeVars);
        String name = words.get(i + 1);
        k.fields.put(name, new Member(name, "", access, value, type));
    }

    // "<T extends a.B<T>, U>" -> erased bound of each name, into vars (bounds seen through scope).
    private List<String> typeParams(String signature, Map<String, String> scope, Map<String, String> vars) {
        String inner = signature.substring(1, signature.length() - 1);
        List<String> parts = splitTop(inner, ',');
        List<String> names = new ArrayList<>();
        // Names first: a bound may name a later parameter.
        for (String p : parts) {
            names.add(p.trim().split(" ")[0]);
            vars.put(p.trim().split(" ")[0], "Ljava/lang/Object;");
        }
        for (String p : parts) {
            String[] w = p.trim().split(" ", 3);
            if (w.length == 3 && w[1].equals("extends")) {
                String bound = splitTop(w[2], '&').get(0).trim();
                vars.put(w[0], descriptor(bound, scope));
            }
        }
        return names;
    }

    // "<T:Ljava/lang/Object;U::Ljava/lang/Comparable;>" for the names given.
    String typeParamSignature(List<String> names, Map<String, String> vars) {
        StringBuilder s = new StringBuilder("<");
        for (String n : names) {
            String bound = vars.get(n);
            ApiClass b = bound.startsWith("L") ? classes.get(bound.substring(1, bound.length() - 1)) : null;
            s.append(n).append(b != null && b.isInterface() ? "::" : ":").append(bound);
        }
        return s.append('>').toString();
    }

    // A type in generic signature form: type variables by name, classes raw.
    String signature(String type, Map<String, String> vars) {
        type = type.trim();
        if (type.endsWith("...")) return "[" + signature(type.substring(0, type.length() - 3), vars);
        if (type.endsWith("[]")) return "[" + signature(type.substring(0, type.length() - 2), vars);
        int lt = type.indexOf('<');
        String base = lt >= 0 ? type.substring(0, lt) : type;
        if (vars.containsKey(base)) return "T" + base + ";";
        return descriptor(type, vars);
    }

    String descriptor(String type, Map<String, String> vars) {
        type = type.trim();
        if (type.endsWith("...")) return "[" + descriptor(type.substring(0, type.length() - 3), vars);
        if (type.endsWith("[]")) return "[" + descriptor(type.substring(0, type.length() - 2), vars);
        int lt = type.indexOf('<');
        if (lt >= 0) type = type.substring(0, lt);
        switch (type) {
            case "void": return "V";
            case "boolean": return "Z";
            case "byte": return "B";
            case "char": return "C";
            case "short": return "S";
            case "int": return "I";
            case "long": return "J";
            case "float": return "F";
            case "double": return "D";
        }
        if (vars.containsKey(type)) return vars.get(type);
        return "L" + internal(type, vars) + ";";
    }

    String internal(String type, Map<String, String> vars) {
        int lt = type.indexOf('<');
        if (lt >= 0) type = type.substring(0, lt);
        type = type.trim();
        String known = byDotted.get(type);
        if (known != null) return known;
        known = byDotted.get("java.lang." + type);
        if (known != null) return known;
        if (vars != null && vars.containsKey(type)) {
            String d = vars.get(type);
            return d.substring(1, d.length() - 1);
        }
        return type.replace('.', '/');
    }

    private static int modifiers(String words) {
        int access = 0;
        for (String w : words.trim().split(" ")) access |= modifier(w);
        return access;
    }

    private static int modifier(String w) {
        switch (w) {
            case "public": return PUBLIC;
            case "protected": return PROTECTED;
            case "private": return PRIVATE;
            case "static": return STATIC;
            case "final": return FINAL;
            case "abstract": return ABSTRACT;
            case "synchronized": return SYNCHRONIZED;
            case "native": return NATIVE;
            case "transient": return TRANSIENT;
            case "volatile": return VOLATILE;
            case "default": return DEFAULT;
            case "strictfp": return 0x800;
            case "sealed": return 0x1000000;
            default: return 0;
        }
    }

    // Removes "@Name" and "@Name(...)" (quoted text in the brackets may hold anything).
    static String stripAnnotations(String s) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            char ch = s.charAt(i);
            if (ch == '@' && (i == 0 || s.charAt(i - 1) == ' ' || s.charAt(i - 1) == '(') && i + 1 < s.length()
                    && Character.isJavaIdentifierStart(s.charAt(i + 1))
                    && !s.startsWith("@interface", i)) {
                int j = i + 1;
                while (j < s.length() && (Character.isJavaIdentifierPart(s.charAt(j)) || s.charAt(j) == '.')) j++;
                if (j < s.length() && s.charAt(j) == '(') {
                    int depth = 0;
                    boolean quoted = false;
                    for (; j < s.length(); j++) {
                        char c = s.charAt(j);
                        if (c == '"' && s.charAt(j - 1) != '\\') quoted = !quoted;
                        if (quoted) continue;
                        if (c == '(') depth++;
                        if (c == ')' && --depth == 0) { j++; break; }
                    }
                }
                while (j < s.length() && s.charAt(j) == ' ') j++;
                i = j - 1;
                continue;
            }
            out.append(ch);
        }
        return out.toString().trim();
    }

    // Splits on spaces outside <...>.
    static List<String> splitTypes(String s) {
        List<String> out = new ArrayList<>();
        int depth = 0;
        StringBuilder cur = new StringBuilder();
        for (char c : s.trim().toCharArray()) {
            if (c == '<') depth++;
            if (c == '>') depth--;
            if (c == ' ' && depth == 0) {
                if (cur.length() > 0) out.add(cur.toString());
                cur.setLength(0);
            } else if (!(c == ' ' && cur.length() == 0)) {
                cur.append(c);
            }
        }
        if (cur.length() > 0) out.add(cur.toString());
        // "<T, U>" was split at its inner space only if depth was 0, which it is not: fine.
        return out;
    }

    private static List<String> splitParams(String s) {
        List<String> out = new ArrayList<>();
        if (s.trim().isEmpty()) return out;
        for (String p : splitTop(s, ',')) {
            // A parameter may carry a name after its type in newer formats: keep the type.
            List<String> w = splitTypes(p.trim());
            out.add(w.get(0));
        }
        return out;
    }

    static List<String> splitTop(String s, char sep) {
        List<String> out = new ArrayList<>();
        int depth = 0, start = 0;
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c == '<') depth++;
            else if (c == '>') depth--;
            else if (c == sep && depth == 0) {
                out.add(s.substring(start, i));
                start = i + 1;
            }
        }
        out.add(s.substring(start));
        return out;
    }

    // Finds a method by name and descriptor in a class or what it inherits.
    Member findMethod(String owner, String name, String descriptor) {
        ApiClass k = classes.get(owner);
        if (k == null) return null;
        Member m = k.methods.get(name + descriptor);
        if (m != null) return m;
        if (name.equals("<init>")) return null;
        if (k.superName != null) {
            m = findMethod(k.superName, name, descriptor);
            if (m != null) return m;
        }
        for (String i : k.interfaces) {
            m = findMethod(i, name, descriptor);
            if (m != null) return m;
        }
        if (k.isInterface()) return findMethod("java/lang/Object", name, descriptor);
        return null;
    }

    // The class in owner's ancestry that declares the method (for its API level).
    String declaringClass(String owner, String name, String descriptor) {
        ApiClass k = classes.get(owner);
        if (k == null) return null;
        if (k.methods.containsKey(name + descriptor)) return owner;
        if (name.equals("<init>")) return null;
        List<String> ups = new ArrayList<>();
        if (k.superName != null) ups.add(k.superName);
        ups.addAll(k.interfaces);
        if (k.isInterface()) ups.add("java/lang/Object");
        for (String u : ups) {
            String d = declaringClass(u, name, descriptor);
            if (d != null) return d;
        }
        return null;
    }

    String fieldOwner(String owner, String name) {
        ApiClass k = classes.get(owner);
        if (k == null) return null;
        if (k.fields.containsKey(name)) return owner;
        List<String> ups = new ArrayList<>(k.interfaces);
        if (k.superName != null) ups.add(k.superName);
        for (String u : ups) {
            String d = fieldOwner(u, name);
            if (d != null) return d;
        }
        return null;
    }

    // Every method of that name in the class's ancestry: name + descriptor -> declaring class.
    void methodsNamed(String owner, String name, Map<String, String> out) {
        ApiClass k = classes.get(owner);
        if (k == null) return;
        for (Member m : k.methods.values())
            if (m.name.equals(name) && (m.access & (STATIC | PRIVATE)) == 0) out.putIfAbsent(m.name + m.descriptor, owner);
        if (k.superName != null) methodsNamed(k.superName, name, out);
        for (String i : k.interfaces) methodsNamed(i, name, out);
    }
}
