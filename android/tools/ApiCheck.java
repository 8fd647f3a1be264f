import com.android.dex.ClassData;
import com.android.dex.ClassDef;
import com.android.dex.Dex;
import com.android.dex.FieldId;
import com.android.dex.MethodId;
import com.android.dex.ProtoId;
import com.android.dx.io.CodeReader;
import com.android.dx.io.instructions.DecodedInstruction;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Checks what a classes.dex takes from the platform: every class, method and field
 * it uses exists in the API signature file, and is there at the minimum SDK level
 * (by the API level list); and every method meant to override a platform one does
 * (a mistyped callback compiles, then is never called). Code in a class named
 * ApiNN (e.g. GameActivity$Api28) may use what level NN brings: it runs only behind
 * a check of the system's level.
 *   java ApiCheck classes.dex current.txt api-versions.xml MIN_SDK
 * Prints each fault and exits 1 if there is any.
 */
public final class ApiCheck {
    private static final int ACC_PRIVATE = 2, ACC_STATIC = 8, ACC_BRIDGE = 0x40, ACC_SYNTHETIC = 0x1000;
    private static final Pattern GUARDED = Pattern.compile("(?:^|[/$])Api(\\d+)(?:$|\\$)");
    private static final Pattern CALLBACK = Pattern.compile("on[A-Z].*");
    // API levels the level list does not reach: anything it lacks came later.
    private static final int AFTER_LIST = 26;

    private final ApiModel api;
    private final Map<String, Integer> classSince = new HashMap<>(), memberSince = new HashMap<>();
    private final Dex dex;
    private final Map<String, ClassDef> own = new HashMap<>();
    private final Map<String, Set<String>> ownMethods = new HashMap<>();
    private final Map<String, Set<String>> ownFields = new HashMap<>();
    private final Set<String> faults = new TreeSet<>();
    private int methods, fields, overrides, types;

    ApiCheck(Dex dex, ApiModel api, String levels) {
        this.dex = dex;
        this.api = api;
        readLevels(levels);
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 4) {
            System.err.println("usage: ApiCheck classes.dex current.txt api-versions.xml MIN_SDK");
            System.exit(2);
        }
        ApiCheck c = new ApiCheck(new Dex(new File(args[0])), ApiModel.load(Paths.get(args[1])),
                new String(Files.readAllBytes(Paths.get(args[2])), StandardCharsets.UTF_8));
        c.run(Integer.parseInt(args[3]));
        for (String f : c.faults) System.out.println("api: " + f);
        if (!c.faults.isEmpty()) {
            System.out.println("api: " + c.faults.size() + " fault(s) in " + args[0]);
            System.exit(1);
        }
        System.out.println("api: ok, " + c.types + " platform classes, " + c.methods + " methods, " + c.fields
                + " fields, " + c.overrides + " overrides of " + args[0] + " at minimum SDK " + args[3]);
    }

    private void readLevels(String xml) {
        Matcher m = Pattern.compile("<(class|method|field) name=\"([^\"]+)\"(?: since=\"(\\d+)\")?").matcher(xml);
        String cls = null;
        int clsSince = 1;
        while (m.find()) {
            int since = m.group(3) == null ? -1 : Integer.parseInt(m.group(3));
            String name = m.group(2).replace("&lt;", "<").replace("&gt;", ">");
            if (m.group(1).equals("class")) {
                cls = name;
                clsSince = since < 0 ? 1 : since;
                classSince.put(cls, clsSince);
            } else if (cls != null) {
                memberSince.put(cls + "#" + name, since < 0 ? clsSince : since);
            }
        }
    }

    // The level list names a member only where it first comes in: one a class
    // takes from above (String.length from CharSequence) is looked for there.
    private int level(String cls, String member) {
        if (member == null) return classSince.getOrDefault(cls, AFTER_LIST);
        Integer s = memberLevel(cls, member, new HashSet<String>());
        return s != null ? Math.max(s, classSince.getOrDefault(cls, AFTER_LIST)) : AFTER_LIST;
    }

    private Integer memberLevel(String cls, String member, Set<String> seen) {
        if (!seen.add(cls)) return null;
        Integer s = memberSince.get(cls + "#" + member);
        if (s != null) return s;
        ApiModel.ApiClass k = api.classes.get(cls);
        if (k == null) return null;
        Integer best = null;
        List<String> ups = new ArrayList<>(k.interfaces);
        if (k.superName != null) ups.add(k.superName);
        if (k.isInterface()) ups.add("java/lang/Object");
        for (String u : ups) {
            Integer l = memberLevel(u, member, seen);
            if (l != null && (best == null || l < best)) best = l;
        }
        return best;
    }

    private String typeName(int index) {
        String d = dex.typeNames().get(index);
        return d.startsWith("L") ? d.substring(1, d.length() - 1) : d;
    }

    private String descriptor(ProtoId p) {
        StringBuilder s = new StringBuilder("(");
        for (short t : dex.readTypeList(p.getParametersOffset()).getTypes()) s.append(dex.typeNames().get(t));
        return s.append(')').append(dex.typeNames().get(p.getReturnTypeIndex())).toString();
    }

    private String methodKey(int methodIndex) {
        MethodId id = dex.methodIds().get(methodIndex);
        return dex.strings().get(id.getNameIndex()) + descriptor(dex.protoIds().get(id.getProtoIndex()));
    }

    void run(int minSdk) {
        for (ClassDef c : dex.classDefs()) {
            String name = typeName(c.getTypeIndex());
            own.put(name, c);
            Set<String> ms = new HashSet<>(), fs = new HashSet<>();
            if (c.getClassDataOffset() != 0) {
                ClassData data = dex.readClassData(c);
                for (ClassData.Method m : data.allMethods()) ms.add(methodKey(m.getMethodIndex()));
                for (ClassData.Field f : data.allFields())
                    fs.add(dex.strings().get(dex.fieldIds().get(f.getFieldIndex()).getNameIndex()));
            }
            ownMethods.put(name, ms);
            ownFields.put(name, fs);
        }
        // Every platform class named exists; its level is checked with the members used.
        for (int i = 0; i < dex.typeNames().size(); i++) {
            String d = dex.typeNames().get(i);
            String base = d.replaceFirst("^\\[+", "");
            if (!base.startsWith("L")) continue;
            String t = base.substring(1, base.length() - 1);
            if (own.containsKey(t) || t.startsWith("dalvik/annotation/")) continue;  // the dexer's own markers
            types++;
            if (!api.classes.containsKey(t)) faults.add("class " + t + " is not in the platform's API");
        }
        // Members, by the code that uses them: a class named ApiNN may use level NN.
        for (ClassDef c : dex.classDefs()) {
            if (c.getClassDataOffset() == 0) continue;
            final String user = typeName(c.getTypeIndex());
            final Set<Integer> methodRefs = new TreeSet<>(), fieldRefs = new TreeSet<>();
            CodeReader reader = new CodeReader();
            reader.setMethodVisitor(new CodeReader.Visitor() {
                @Override
                public void visit(DecodedInstruction[] all, DecodedInstruction one) { methodRefs.add(one.getIndex()); }
            });
            reader.setFieldVisitor(new CodeReader.Visitor() {
                @Override
                public void visit(DecodedInstruction[] all, DecodedInstruction one) { fieldRefs.add(one.getIndex()); }
            });
            for (ClassData.Method m : dex.readClassData(c).allMethods())
                if (m.getCodeOffset() != 0) reader.visitAll(dex.readCode(m).getInstructions());
            for (int i : methodRefs) checkMethod(dex.methodIds().get(i), user, minSdk);
            for (int i : fieldRefs) checkField(dex.fieldIds().get(i), user, minSdk);
        }
        for (ClassDef c : dex.classDefs()) checkOverrides(c, minSdk);
    }

    private void checkMethod(MethodId id, String user, int minSdk) {
        String owner = typeName(id.getDeclaringClassIndex());
        if (owner.startsWith("[")) owner = "java/lang/Object";  // clone() of an array
        String name = dex.strings().get(id.getNameIndex());
        String desc = descriptor(dex.protoIds().get(id.getProtoIndex()));
        String from = platformOwner(owner, name, desc);
        if (from == null) return;  // the app's own
        methods++;
        String declaring = api.declaringClass(from, name, desc);
        if (declaring == null) {
            faults.add("method " + from + "." + name + desc + " (used in " + user + ") is not in the platform's API");
            return;
        }
        checkLevel(declaring, name + desc, "method " + declaring + "." + name + desc + " (used in " + user + ")",
                allowed(user, minSdk));
    }

    private void checkField(FieldId id, String user, int minSdk) {
        String owner = typeName(id.getDeclaringClassIndex());
        String name = dex.strings().get(id.getNameIndex());
        String from = platformFieldOwner(owner, name);
        if (from == null) return;
        fields++;
        String declaring = api.fieldOwner(from, name);
        if (declaring == null) {
            faults.add("field " + from + "." + name + " (used in " + user + ") is not in the platform's API");
            return;
        }
        checkLevel(declaring, name, "field " + declaring + "." + name + " (used in " + user + ")", allowed(user, minSdk));
    }

    private int allowed(String cls, int minSdk) {
        Matcher m = GUARDED.matcher(cls);
        return m.find() ? Math.max(minSdk, Integer.parseInt(m.group(1))) : minSdk;
    }

    private void checkLevel(String cls, String member, String what, int may) {
        int need = Math.max(level(cls, null), level(cls, member));
        if (need > may)
            faults.add(what + " needs API " + (need >= AFTER_LIST ? AFTER_LIST + " or later" : String.valueOf(need))
                    + ", the code may use " + may);
    }

    // The platform class a method reference lands in, or null if the app defines it.
    private String platformOwner(String owner, String name, String desc) {
        ClassDef c = own.get(owner);
        if (c == null) return owner;
        if (ownMethods.get(owner).contains(name + desc)) return null;
        if (name.equals("<init>")) return "?";  // an own class's missing constructor
        int sup = c.getSupertypeIndex();
        if (sup >= 0 && sup != 0xffff && sup < dex.typeNames().size()) {
            String s = platformOwner(typeName(sup), name, desc);
            if (s == null) return null;
            if (api.findMethod(s, name, desc) != null) return s;
        }
        for (short i : c.getInterfaces()) {
            String s = platformOwner(typeName(i), name, desc);
            if (s == null) return null;
            if (api.findMethod(s, name, desc) != null) return s;
        }
        return sup >= 0 && sup != 0xffff ? platformRoot(owner) : owner;
    }

    private String platformFieldOwner(String owner, String name) {
        ClassDef c = own.get(owner);
        if (c == null) return owner;
        if (ownFields.get(owner).contains(name)) return null;
        for (short i : c.getInterfaces()) {
            String s = platformFieldOwner(typeName(i), name);
            if (s == null) return null;
            if (api.fieldOwner(s, name) != null) return s;
        }
        int sup = c.getSupertypeIndex();
        return sup >= 0 && sup != 0xffff ? platformFieldOwner(typeName(sup), name) : owner;
    }

    // The first platform class above an own one.
    private String platformRoot(String cls) {
        while (own.containsKey(cls)) {
            int sup = own.get(cls).getSupertypeIndex();
            if (sup < 0 || sup == 0xffff) return "java/lang/Object";
            cls = typeName(sup);
        }
        return cls;
    }

    // Platform types above an own class: its first platform superclass and every
    // platform interface on the way.
    private Set<String> platformAncestors(String cls) {
        Set<String> out = new LinkedHashSet<>();
        List<String> todo = new ArrayList<>();
        todo.add(cls);
        while (!todo.isEmpty()) {
            String c = todo.remove(todo.size() - 1);
            ClassDef d = own.get(c);
            if (d == null) {
                out.add(c);
                continue;
            }
            int sup = d.getSupertypeIndex();
            if (sup >= 0 && sup != 0xffff) todo.add(typeName(sup));
            for (short i : d.getInterfaces()) todo.add(typeName(i));
        }
        return out;
    }

    private boolean ownAncestorDefines(String cls, String key) {
        ClassDef d = own.get(cls);
        int sup = d.getSupertypeIndex();
        while (sup >= 0 && sup != 0xffff && own.containsKey(typeName(sup))) {
            String s = typeName(sup);
            if (ownMethods.get(s).contains(key)) return true;
            sup = own.get(s).getSupertypeIndex();
        }
        return false;
    }

    private void checkOverrides(ClassDef c, int minSdk) {
        String cls = typeName(c.getTypeIndex());
        if (c.getClassDataOffset() == 0) return;
        ClassData data = dex.readClassData(c);
        Set<String> ups = platformAncestors(cls);
        Set<String> bridges = new HashSet<>();
        for (ClassData.Method m : data.getVirtualMethods())
            if ((m.getAccessFlags() & ACC_BRIDGE) != 0) bridges.add(methodKey(m.getMethodIndex()));
        for (ClassData.Method m : data.getVirtualMethods()) {
            int acc = m.getAccessFlags();
            if ((acc & (ACC_SYNTHETIC | ACC_BRIDGE | ACC_PRIVATE | ACC_STATIC)) != 0) continue;
            MethodId id = dex.methodIds().get(m.getMethodIndex());
            String name = dex.strings().get(id.getNameIndex());
            String key = methodKey(m.getMethodIndex());
            Map<String, String> same = new HashMap<>();
            for (String u : ups) api.methodsNamed(u, name, same);
            if (same.containsKey(key)) {
                overrides++;
                String declaring = same.get(key);
                // Below its level the system never calls it.
                checkLevel(declaring, key, "override " + cls + "." + key + " of " + declaring, allowed(cls, minSdk));
                continue;
            }
            boolean generic = false;
            for (String b : bridges) if (b.startsWith(name + "(") && same.containsKey(b)) generic = true;
            if (generic) {
                overrides++;
                continue;
            }
            if (ownAncestorDefines(cls, key)) continue;
            if (!same.isEmpty()) {
                faults.add("method " + cls + "." + key + " overrides nothing; the platform has "
                        + String.join(", ", new TreeSet<>(same.keySet())));
            } else if (CALLBACK.matcher(name).matches() && !(ups.size() == 1 && ups.contains("java/lang/Object"))) {
                faults.add("method " + cls + "." + key + " looks like a callback but overrides nothing in "
                        + String.join(", ", ups));
            }
        }
    }
}
